// Renders the statistics and calendar pages over a month of history, in the default light and
// dark palettes, to PNG files to be looked at by eye: history_gallery <prefix> writes
// <prefix>-<page>-<palette>-<ratio>x.png. Run with QT_SCALE_FACTOR=2 for the high-DPI pictures.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include "core/json_reader.h"
#include "face/lottie_animation_player.h"
#include "history_fixture.h"
#include "kit/toast_area.h"
#include "style/palette.h"
#include "style/theme.h"
#include "style/typography.h"
#include "support/fake_commands.h"
#include "support/store_fixture.h"
#include "views/history/calendar_page.h"
#include "views/main_frame.h"
#include "views/router.h"

namespace {

using namespace budtick;

core::AnimationDocument plantDocument(std::string_view id)
{
    std::ifstream file(std::string(BUDTICK_ASSETS_DIR) + "/plants/" + std::string(id) + ".json");
    std::stringstream text;
    text << file.rdbuf();
    core::Result<core::Json> parsed = core::readJsonText(text.str());
    return parsed ? std::make_shared<const core::AnimationText>(*parsed) : core::emptyAnimationDocument();
}

// Most days of the four weeks up to 16 December 2026 have focus, some a finished plan.
std::vector<core::HistoryRecord> monthOfHistory()
{
    std::vector<core::HistoryRecord> records;
    const QDate today = budtick::testing::HistoryFixture::TODAY;
    for (int back = 40; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        if (back % 6 == 5)
            continue;
        const int sessions = 1 + (back * 7 + 3) % 5;
        for (int s = 0; s < sessions; ++s) {
            core::HistoryRecord focus =
                budtick::testing::sessionEnding(day, 8 + s * 2 + back % 3, 25, 25 + (s % 2) * 25);
            focus.outcome = (back + s) % 7 == 0 ? core::SessionOutcome::Skipped : core::SessionOutcome::Completed;
            if (s == sessions - 1 && back % 3 == 0)
                focus = budtick::testing::completingPlan(focus, back % 2 ? "snake-plant" : "peace-lily");
            records.push_back(focus);
            records.push_back(budtick::testing::sessionEnding(day, 8 + s * 2 + back % 3, 35, 10, "break"));
        }
    }
    records.push_back(
        budtick::testing::completingPlan(budtick::testing::sessionEnding(today, 16, 0, 25), "snake-plant"));
    records.push_back(
        budtick::testing::completingPlan(budtick::testing::sessionEnding(today, 17, 0, 25), "peace-lily"));
    return records;
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    style::registerFonts();
    const budtick::testing::LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/history");

    budtick::testing::StoreFixture store;
    store.plants = core::buildPlantAnimationsMap(plantDocument);
    core::Stores& stores = store.open();
    stores.settings.setDailyFocusGoal(120);
    style::ThemeProvider theme(&store.storage, store.events);
    budtick::testing::FakeCommands commands;
    budtick::testing::MemoryHistoryReader history(monthOfHistory());
    views::ViewContext context{stores,  theme, face::lottiePlayerFactory(store.clock), commands, "main", store.events,
                               nullptr, {}};
    context.history = &history;
    context.today = [] { return budtick::testing::HistoryFixture::TODAY; };

    const qreal ratio = qApp->devicePixelRatio();
    for (const QString& palette : {QStringLiteral("default"), QStringLiteral("default-dark")}) {
        for (const auto& [path, name] : {std::pair{"/analytics", "statistics"}, std::pair{"/calendar", "calendar"}}) {
            views::Router router(path);
            views::MainFrame frame(context, router);
            style::applyPalette(&frame, palette.toStdString());
            frame.resize(980, name == std::string("statistics") ? 1180 : 820);
            frame.show();
            const auto shoot = [&](const QString& picture) {
                QElapsedTimer settle;  // past the chart's growth and the dialog's fade
                settle.start();
                while (settle.elapsed() < 400)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                frame.grab().save(QStringLiteral("%1-%2-%3-%4x.png").arg(prefix, picture, palette).arg(ratio));
            };
            const auto click = [&frame](const char* button) {
                if (auto* found = frame.findChild<QAbstractButton*>(QString::fromLatin1(button)))
                    found->click();
            };
            shoot(QString::fromLatin1(name));
            if (name == std::string("statistics")) {
                click("range-month");
                shoot(QStringLiteral("statistics-month"));
                click("range-year");
                shoot(QStringLiteral("statistics-year"));
            } else {
                click("view-year");
                shoot(QStringLiteral("calendar-year"));
                click("view-month");
                if (auto* page = frame.findChild<views::CalendarPage*>())
                    page->openDay(budtick::testing::HistoryFixture::TODAY);
                shoot(QStringLiteral("calendar-day"));
            }
        }
    }
    return 0;
}
