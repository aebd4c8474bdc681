#include "views/update_checker.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include "kit/progress_bar.h"
#include "kit/toast.h"
#include "kit/toast_area.h"
#include "settings/update_banner.h"
#include "view_fixture.h"
#include "views/main_frame.h"
#include "views/router.h"
#include "views/settings/settings_page.h"
#include "views/side_nav.h"

namespace budtick::views {
namespace {

using Json = nlohmann::ordered_json;
using testing::namedChild;

// What the check answers when there is an update. Its handle is what the download command must
// send back. It has no "install" entry, and the tests treat such a record as one the app can
// install itself.
const Json RECORD = {{"handle", 1},        {"currentVersion", "0.3.2"},
                     {"version", "0.4.0"}, {"date", "2026-12-01T10:00:00Z"},
                     {"body", "Notes"},    {"manifest", {{"version", "v0.4.0"}}}};

constexpr const char* DOWNLOAD = "updater:download-and-install";

// The record as a copy that cannot replace itself receives it.
Json recordOf(const char* install)
{
    Json record = RECORD;
    record["install"] = install;
    return record;
}

// The length is passed as Json and not as a number so that null can be sent for a download of
// unknown size.
Json started(Json contentLength) { return {{"event", "Started"}, {"data", {{"contentLength", contentLength}}}}; }
// The value is the size of this chunk alone, not a running total: chunks of 11,300,000 and
// 1,000,000 bytes have to add up to 12.3 MB on display.
Json progress(std::uint64_t chunkLength) { return {{"event", "Progress"}, {"data", {{"chunkLength", chunkLength}}}}; }

// The main window's frame with its checker started, the check answered as `answer` says.
struct CheckedFrame : testing::ViewFixture {
    // Declared before the frame and therefore destroyed after it, so the router handed to the
    // frame is still there while the frame is torn down.
    Router router;
    std::unique_ptr<MainFrame> frame;

    explicit CheckedFrame(core::CommandResult answer)
    {
        commands.answer("app:version", Json("0.3.2"));
        commands.answer("updater:check", std::move(answer));
        frame = std::make_unique<MainFrame>(context(), router);
        frame->resize(700, 760);
        frame->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(calls("updater:check"), 0) << "asked before the first frame";
        frame->repaint();  // the first frame
        QCoreApplication::processEvents();
    }

    [[nodiscard]] UpdateChecker& checker() const
    {
        return *namedChild<UpdateChecker>(frame.get(), QStringLiteral("updateChecker"));
    }
    [[nodiscard]] SideNav* sideNav() const { return namedChild<SideNav>(frame.get(), QStringLiteral("SideNav")); }
    [[nodiscard]] kit::ToastArea* toasts() const
    {
        return namedChild<kit::ToastArea>(frame.get(), QStringLiteral("toastArea"));
    }
    [[nodiscard]] bool dotShown() const { return sideNav()->settingsItem()->showsDot(); }
    // Not a plain lookup: it moves the router to the settings page first, which is why it is not
    // const. It yields null when the page shown is of another type or has no banner, so callers
    // assert on the result.
    [[nodiscard]] UpdateBanner* banner()
    {
        router.navigate("/settings");
        auto* page = qobject_cast<SettingsPage*>(testing::shownPage(frame.get()));
        return page ? page->findChild<UpdateBanner*>(QStringLiteral("UpdateBanner")) : nullptr;
    }
    // Counts over the whole life of the fixture, so a test that makes several attempts expects a
    // growing total.
    [[nodiscard]] int calls(const std::string& operation) const
    {
        int count = 0;
        for (const auto& call : commands.calls())
            count += call.operation == operation ? 1 : 0;
        return count;
    }
};

TEST(update_checker_test, one_check_per_load_shows_its_outcome_only_when_there_is_an_update)
{
    struct Case {
        const char* name;
        core::CommandResult answer;
        UpdateChecker::Status status;
    };
    // Null means the check worked and found nothing, while an error means it failed. Only the
    // status tells these two apart; in both, toast, dot and banner stay away.
    const Case cases[] = {
        {"update", RECORD, UpdateChecker::Status::Available},
        {"no update", Json(nullptr), UpdateChecker::Status::None},
        {"failed check", core::CommandError{core::CommandError::Kind::Failed, "no valid release manifest"},
         UpdateChecker::Status::Error},
    };
    for (const Case& c : cases) {
        CheckedFrame f(c.answer);
        const bool available = c.status == UpdateChecker::Status::Available;
        EXPECT_EQ(f.checker().status(), c.status) << c.name;
        EXPECT_EQ(f.sideNav()->versionText(), "v0.3.2") << c.name;
        EXPECT_EQ(f.dotShown(), available) << c.name;
        const auto& toasts = f.toasts()->toasts();
        ASSERT_EQ(toasts.size(), available ? 1 : 0) << c.name;
        if (available) {
            EXPECT_EQ(toasts.front()->text(), "Update available");
            ASSERT_TRUE(toasts.front()->findChild<kit::ToastActionButton*>(QStringLiteral("toastAction")));
            EXPECT_EQ(f.checker().updateInfo(), RECORD);
        }
        // The banner object is expected in all three cases; whether there is something to announce
        // is a property of it, not a matter of its existence.
        UpdateBanner* banner = f.banner();
        ASSERT_TRUE(banner) << c.name;
        EXPECT_EQ(banner->isUpdateAvailable(), available) << c.name;

        // Showing the frame again does not ask again.
        f.frame->hide();
        f.frame->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.calls("updater:check"), 1) << c.name;
    }
}

TEST(update_checker_test, an_installed_update_restarts_and_a_failed_one_leaves_the_banner)
{
    for (const bool installs : {true, false}) {
        CheckedFrame f(RECORD);
        f.commands.answerWithProgress("updater:download-and-install",
                                      {{{"event", "Started"}, {"data", {{"contentLength", nullptr}}}},
                                       {{"event", "Progress"}, {"data", {{"chunkLength", 10}}}},
                                       {{"event", "Finished"}}});
        // The later answer for the same operation decides the outcome here, replacing the
        // successful run registered above. The missing restart call confirms it.
        if (!installs)
            f.commands.answer("updater:download-and-install",
                              core::CommandError{core::CommandError::Kind::Failed, "the signature does not verify"});
        UpdateBanner* banner = f.banner();
        ASSERT_TRUE(banner);
        namedChild<UpdateLink>(banner, QStringLiteral("updateNow"))->click();

        const auto& calls = f.commands.calls();
        const auto download = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.operation == "updater:download-and-install";
        });
        ASSERT_NE(download, calls.end());
        // The handle alone goes back, not the version or the rest of the record.
        EXPECT_EQ(download->args, (Json{{"handle", 1}}));
        EXPECT_EQ(f.calls("process:restart"), installs ? 1 : 0);
        // Holds for both outcomes. The restart is only recorded, so the frame lives on after a
        // successful install and still reports the update, just as it does after a failed one.
        EXPECT_EQ(f.checker().status(), UpdateChecker::Status::Available);
        EXPECT_TRUE(f.banner()->isUpdateAvailable());
    }
}

TEST(update_checker_test, the_toast_action_downloads_the_update_it_announced)
{
    CheckedFrame f(RECORD);
    f.toasts()->toasts().front()->triggerAction();
    EXPECT_EQ(f.calls("updater:download-and-install"), 1);
    // Without a record nothing is downloaded.
    f.checker().downloadUpdate(std::nullopt);
    EXPECT_EQ(f.calls("updater:download-and-install"), 1);
}

TEST(update_checker_test, a_copy_that_cannot_update_itself_says_how_and_downloads_nothing)
{
    struct Case {
        const char* install;
        const char* instruction;
    };
    for (const Case& c : {Case{"package-manager", "Update through your system's package manager"},
                          Case{"by-hand", "Install the new version by hand"}}) {
        CheckedFrame f(recordOf(c.install));
        // The same toast, dot and banner as any copy shows.
        EXPECT_EQ(f.checker().status(), UpdateChecker::Status::Available) << c.install;
        EXPECT_TRUE(f.dotShown()) << c.install;
        ASSERT_EQ(f.toasts()->toasts().size(), 1) << c.install;
        kit::Toast* toast = f.toasts()->toasts().front();
        EXPECT_EQ(toast->text(), "Update available");
        EXPECT_EQ(namedChild<kit::ToastActionButton>(toast, QStringLiteral("toastAction"))->accessibleName(),
                  "How to update");

        // Its action opens the banner, which says how instead of offering "Update now".
        toast->triggerAction();
        // Has to come before the call to banner(), which navigates to the same path itself and
        // would hide a toast action that goes nowhere.
        EXPECT_EQ(f.router.path(), "/settings") << c.install;
        UpdateBanner* banner = f.banner();
        ASSERT_TRUE(banner);
        EXPECT_TRUE(banner->isVisible()) << c.install;
        EXPECT_EQ(namedChild<QLabel>(banner, QStringLiteral("updateDetail"))->text(), c.instruction);
        // isHidden() asks whether the link itself was hidden, whereas isVisible() would also be
        // false merely because a parent is not on screen.
        EXPECT_TRUE(namedChild<UpdateLink>(banner, QStringLiteral("updateNow"))->isHidden()) << c.install;

        // Nothing downloads, however it is asked.
        f.checker().downloadUpdate(f.checker().updateInfo());
        EXPECT_EQ(f.calls(DOWNLOAD), 0) << c.install;
        EXPECT_EQ(f.checker().download().state, UpdateChecker::Download::State::Idle);
    }
}

TEST(update_checker_test, a_running_download_shows_its_progress_and_takes_no_second_request)
{
    struct Case {
        const char* name;
        Json contentLength;
        const char* firstText;  // after 11.3 MB
        const char* secondText;  // after 12.3 MB
        std::optional<int> percent;  // at 12.3 MB
    };
    // A megabyte counts as 1,000,000 bytes and percentages are cut, not rounded: 11.3 of 27 is
    // 41.85 and reads 41, 12.3 of 27 is 45.56 and reads 45. With no known length there is neither
    // a total nor a percentage.
    const Case cases[] = {
        {"known length", 27'000'000, "Downloading\u2026 11.3 MB of 27.0 MB (41 %)",
         "Downloading\u2026 12.3 MB of 27.0 MB (45 %)", 45},
        {"unknown length", nullptr, "Downloading\u2026 11.3 MB", "Downloading\u2026 12.3 MB", std::nullopt},
    };
    for (const Case& c : cases) {
        CheckedFrame f(RECORD);
        // Keeps the download unanswered until release(), which makes the running state last long
        // enough to be examined.
        f.commands.hold(DOWNLOAD);
        UpdateBanner* banner = f.banner();
        ASSERT_TRUE(banner);
        auto* updateNow = namedChild<UpdateLink>(banner, QStringLiteral("updateNow"));
        auto* bar = namedChild<kit::ProgressBar>(banner, QStringLiteral("updateProgress"));
        auto* detail = namedChild<QLabel>(banner, QStringLiteral("updateDetail"));
        kit::Toast* toast = f.toasts()->toasts().front();
        EXPECT_FALSE(bar->isVisible()) << c.name;
        EXPECT_TRUE(detail->isHidden()) << c.name;

        updateNow->click();
        ASSERT_EQ(f.calls(DOWNLOAD), 1) << c.name;
        EXPECT_TRUE(bar->isVisible()) << c.name;
        EXPECT_FALSE(updateNow->isEnabled()) << c.name;
        EXPECT_FALSE(toast->isActionEnabled()) << c.name;

        f.commands.sendProgress(DOWNLOAD, started(c.contentLength));
        f.commands.sendProgress(DOWNLOAD, progress(11'300'000));
        EXPECT_EQ(detail->text().toStdString(), c.firstText);
        f.commands.sendProgress(DOWNLOAD, progress(1'000'000));
        EXPECT_EQ(detail->text().toStdString(), c.secondText);
        EXPECT_EQ(bar->percent(), c.percent) << c.name;
        // The bar sweeps exactly when no percentage can be given, so the two expectations are
        // opposites of each other.
        EXPECT_EQ(bar->isSweeping(), !c.percent) << c.name;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
        ASSERT_TRUE(accessible && accessible->valueInterface());
        EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
        EXPECT_EQ(accessible->text(QAccessible::Name),
                  c.percent ? QStringLiteral("Downloading update: 45 %") : QStringLiteral("Downloading update"));
        // An invalid QVariant stands for "no value", so assistive technology is not told 0 when
        // the progress is simply unknown.
        EXPECT_EQ(accessible->valueInterface()->currentValue(), c.percent ? QVariant(*c.percent) : QVariant());

        // Every way of asking again waits for the download that runs.
        updateNow->click();
        toast->triggerAction();
        // The link and the toast action are already disabled, but this call goes round both. The
        // checker itself has to refuse while a download runs.
        f.checker().downloadUpdate(f.checker().updateInfo());
        EXPECT_EQ(f.calls(DOWNLOAD), 1) << c.name;

        // A null result ends the held download successfully, and a restart follows without another
        // click.
        f.commands.release(DOWNLOAD, Json(nullptr));
        EXPECT_EQ(f.calls("process:restart"), 1) << c.name;
    }
}

TEST(update_checker_test, a_failed_download_says_so_and_can_be_tried_again)
{
    CheckedFrame f(RECORD);
    f.commands.hold(DOWNLOAD);
    UpdateBanner* banner = f.banner();
    ASSERT_TRUE(banner);
    auto* updateNow = namedChild<UpdateLink>(banner, QStringLiteral("updateNow"));
    auto* retry = namedChild<UpdateLink>(banner, QStringLiteral("retryUpdate"));
    auto* bar = namedChild<kit::ProgressBar>(banner, QStringLiteral("updateProgress"));
    auto* detail = namedChild<QLabel>(banner, QStringLiteral("updateDetail"));
    kit::Toast* toast = f.toasts()->toasts().front();
    EXPECT_TRUE(retry->isHidden());

    updateNow->click();
    f.commands.sendProgress(DOWNLOAD, started(1000));
    f.commands.sendProgress(DOWNLOAD, progress(400));
    f.commands.release(DOWNLOAD,
                       core::CommandError{core::CommandError::Kind::Failed, "the download failed with status 500"});
    // The banner shows a fixed sentence; the command's own message with the status code does not
    // reach this label.
    EXPECT_EQ(detail->text(), "The update could not be downloaded.");
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(updateNow->isHidden());
    ASSERT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->accessibleName(), "Try again");
    EXPECT_TRUE(retry->focusPolicy() & Qt::TabFocus);
    // The toast's action comes back as well, so a retry can start from either place. Status and
    // dot still announce the update because the failure concerned the download, not the check.
    EXPECT_TRUE(toast->isActionEnabled());
    EXPECT_EQ(f.checker().status(), UpdateChecker::Status::Available);
    EXPECT_TRUE(f.dotShown());
    EXPECT_EQ(f.calls("process:restart"), 0);

    // "Try again" starts the download afresh.
    retry->click();
    EXPECT_EQ(f.calls(DOWNLOAD), 2);
    EXPECT_TRUE(retry->isHidden());
    EXPECT_FALSE(updateNow->isEnabled());
    EXPECT_TRUE(bar->isVisible());
    // No total is shown although the first attempt announced a length of 1000: the retry starts
    // from fresh progress, and its own Started event has not been sent.
    EXPECT_EQ(detail->text().toStdString(), "Downloading\u2026 0.0 MB");
    // The hold from the start of the test covers the second attempt too, so it stays pending until
    // this release.
    f.commands.release(DOWNLOAD, Json(nullptr));
    EXPECT_EQ(f.calls("process:restart"), 1);
}

}  // namespace
}  // namespace budtick::views
