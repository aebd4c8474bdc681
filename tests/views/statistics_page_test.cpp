#include "views/history/statistics_page.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/history_export.h"
#include "core/settings_store.h"
#include "history_fixture.h"
#include "kit/confirm_dialog.h"
#include "kit/icon_button.h"
#include "kit/switch.h"
#include "kit/text_button.h"
#include "views/history/focus_chart.h"
#include "views/history/hour_strip.h"
#include "views/history/stat_tiles.h"

namespace budtick::views {
namespace {

using core::SessionOutcome;
using testing::HistoryFixture;
using testing::namedChild;
using testing::sessionEnding;
using testing::withOutcome;

// A week of focus around Wednesday 16 December 2026, and the Saturday and Sunday before it.
std::vector<core::HistoryRecord> seededWeek()
{
    const QDate d = HistoryFixture::TODAY;
    return {
        sessionEnding(d.addDays(-4), 18, 0, 30),  // Sat 12
        sessionEnding(d.addDays(-3), 20, 0, 60),  // Sun 13
        sessionEnding(d.addDays(-2), 10, 0, 25),  // Mon 14
        sessionEnding(d.addDays(-2), 10, 5, 5, "break"),
        sessionEnding(d.addDays(-1), 11, 0, 50),  // Tue 15
        withOutcome(sessionEnding(d.addDays(-1), 15, 0, 25), SessionOutcome::Skipped),
        sessionEnding(d, 9, 0, 50),  // Wed 16: 1 h 40 min
        sessionEnding(d, 10, 0, 50),
    };
}

// The page in a window of its own, shown, over the seeded history.
struct StatisticsFixture : HistoryFixture {
    QWidget window;
    QPointer<StatisticsPage> page;

    explicit StatisticsFixture(std::vector<core::HistoryRecord> records = seededWeek())
    {
        history.setRecords(std::move(records));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new StatisticsPage(historyContext(), &window);
        layout->addWidget(page);
        window.resize(900, 1000);
        EXPECT_TRUE(testing::showActive(window));
    }

    [[nodiscard]] FocusChart* chart() const { return namedChild<FocusChart>(page, QStringLiteral("focusChart")); }
    [[nodiscard]] QString figure(const char* name) const
    {
        return namedChild<StatTile>(page, QString::fromLatin1(name))->value();
    }
    [[nodiscard]] std::vector<double> focusPerBar() const
    {
        std::vector<double> seconds;
        for (const FocusChart::Bar& bar : chart()->bars())
            seconds.push_back(bar.focusSeconds);
        return seconds;
    }
    void click(const char* name) const { namedChild<QAbstractButton>(page, QString::fromLatin1(name))->click(); }
};

TEST(statistics_page_test, a_seeded_week_shows_its_figures_bars_and_their_names_from_one_read)
{
    StatisticsFixture f;
    EXPECT_EQ(f.history.rangeReads, 1) << "the figures and the chart share one read";

    EXPECT_EQ(namedChild<TodayTile>(f.page, QStringLiteral("today"))->accessibleName(), "Today: 1 h 40 min of focus");
    EXPECT_EQ(f.figure("thisWeek"), "3 h 20 min");
    EXPECT_EQ(f.figure("thisMonth"), "4 h 50 min");
    EXPECT_EQ(f.figure("currentStreak"), "5 days");
    EXPECT_EQ(f.figure("longestStreak"), "5 days");
    EXPECT_EQ(f.figure("completedSessions"), "6");
    EXPECT_EQ(f.figure("completionRate"), "86 %");
    EXPECT_EQ(namedChild<QLabel>(f.page, QStringLiteral("rangeTitle"))->text(), "14 Dec – 20 Dec 2026");

    FocusChart* chart = f.chart();
    EXPECT_EQ(f.focusPerBar(), (std::vector<double>{1500, 4500, 6000, 0, 0, 0, 0}));
    EXPECT_EQ(chart->bars()[0].breakSeconds, 300);
    EXPECT_TRUE(chart->bars()[2].current);
    EXPECT_EQ(chart->barName(2), "Wed 16 Dec: 1 h 40 min of focus");
    EXPECT_EQ(chart->barName(0), "Mon 14 Dec: 25 min of focus, 5 min of breaks");
    EXPECT_EQ(chart->barName(6), "Sun 20 Dec: 0 min of focus");
    EXPECT_GT(chart->barRect(2).height(), chart->barRect(1).height());
    EXPECT_EQ(chart->barRect(3).height(), 0);
    EXPECT_EQ(namedChild<HourStrip>(f.page, QStringLiteral("hourStrip"))->seconds()[9], 1500 + 3000)
        << "Monday's 9:35 and Wednesday's 9:10 sessions";

    // The same bars, as a screen reader finds them: a table with a row per bar.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(chart);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 7);
    EXPECT_EQ(table->childCount(), 7);
    QAccessibleInterface* wednesday = table->tableInterface()->cellAt(2, 0);
    ASSERT_NE(wednesday, nullptr);
    EXPECT_EQ(wednesday->text(QAccessible::Name), "Wed 16 Dec: 1 h 40 min of focus");
    EXPECT_EQ(table->indexOfChild(wednesday), 2);
    EXPECT_EQ(wednesday->parent(), table);
    EXPECT_TRUE(wednesday->rect().intersects(
        QRect(chart->mapToGlobal(chart->barRect(2).toRect().topLeft()), chart->barRect(2).toRect().size())));

    // The keyboard picks bars; the picked one is the table's current cell.
    chart->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(wednesday->state().focused) << "focus starts on today's bar";
    testing::pressKey(chart, Qt::Key_Left);
    EXPECT_EQ(chart->selectedBar(), 1);
    EXPECT_TRUE(table->tableInterface()->cellAt(1, 0)->state().focused);
    testing::pressKey(chart, Qt::Key_End);
    EXPECT_EQ(chart->selectedBar(), 6);
}

TEST(statistics_page_test, the_range_switch_and_arrows_read_once_per_change_animate_and_stop_at_today)
{
    StatisticsFixture f;
    f.click("range-month");
    EXPECT_EQ(f.history.rangeReads, 2);
    EXPECT_EQ(f.page->range(), StatisticsPage::Range::Month);
    EXPECT_TRUE(f.chart()->isAnimating()) << "the bars grow into the new range";
    EXPECT_TRUE(testing::waitUntil([&f] { return !f.chart()->isAnimating(); }, 1000));
    ASSERT_EQ(f.chart()->bars().size(), 31u);
    EXPECT_EQ(f.chart()->bars()[12].focusSeconds, 3600) << "Sunday the 13th";
    EXPECT_EQ(f.chart()->bars()[0].axisLabel, "1");
    EXPECT_FALSE(namedChild<kit::IconButton>(f.page, QStringLiteral("next"))->isEnabled())
        << "December holds today: nothing after it";

    f.click("previous");
    EXPECT_EQ(f.history.rangeReads, 3);
    EXPECT_EQ(f.page->rangeTitle(), "November 2026");
    EXPECT_EQ(f.chart()->bars().size(), 30u);
    EXPECT_EQ(namedChild<kit::IconButton>(f.page, QStringLiteral("previous"))->label(), "Previous month");
    auto* next = namedChild<kit::IconButton>(f.page, QStringLiteral("next"));
    ASSERT_TRUE(next->isEnabled());
    next->click();
    next->click();  // disabled by the first: still December
    EXPECT_EQ(f.page->rangeTitle(), "December 2026");
    EXPECT_EQ(f.history.rangeReads, 4);

    // The year in weeks that start on Monday: 29 Dec 2025 to 3 Jan 2027.
    f.click("range-year");
    EXPECT_EQ(f.history.rangeReads, 5);
    const std::vector<FocusChart::Bar>& weeks = f.chart()->bars();
    ASSERT_EQ(weeks.size(), 53u);
    EXPECT_EQ(weeks.front().name, "Week of 29 Dec");
    EXPECT_EQ(weeks.front().axisLabel, "Jan");
    EXPECT_TRUE(weeks[50].current);
    EXPECT_EQ(weeks[50].focusSeconds, 200 * 60) << "Monday 14 to Sunday 20 December";
    EXPECT_EQ(weeks[49].focusSeconds, 90 * 60);
    f.click("range-week");
    EXPECT_EQ(f.page->rangeTitle(), "14 Dec – 20 Dec 2026") << "back to the week that holds the day shown";
}

TEST(statistics_page_test, the_week_starts_on_the_locales_first_day)
{
    const struct {
        QLocale locale;
        const char* firstBar;
        const char* week;
        const char* title;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Mon 14 Dec", "3 h 20 min", "14 Dec – 20 Dec 2026"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Sun 13 Dec", "4 h 20 min", "13 Dec – 19 Dec 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        StatisticsFixture f;
        const testing::LocaleScope locale(c.locale);
        f.page->reload();
        EXPECT_EQ(f.chart()->bars().front().name, c.firstBar);
        EXPECT_EQ(f.figure("thisWeek"), c.week) << "Sunday's hour counts in the week it opens";
        EXPECT_EQ(f.page->rangeTitle(), c.title);
    }
}

TEST(statistics_page_test, the_daily_goal_draws_a_line_on_the_chart_and_fills_the_ring_around_today)
{
    StatisticsFixture f;
    auto* ring = namedChild<TodayTile>(f.page, QStringLiteral("today"));
    auto* goalSwitch = namedChild<kit::Switch>(f.page, QStringLiteral("goalSwitch"));
    EXPECT_FALSE(f.chart()->goalLineY());
    EXPECT_EQ(ring->ringShare(), 0);
    EXPECT_FALSE(namedChild<kit::IconButton>(f.page, QStringLiteral("goalMore"))->isEnabled());

    goalSwitch->click();
    EXPECT_EQ(f.stores.settings.dailyFocusGoalMinutes(), StatisticsPage::DEFAULT_GOAL_MINUTES);
    EXPECT_TRUE(goalSwitch->isChecked());
    ASSERT_TRUE(f.chart()->goalLineY());
    EXPECT_LT(*f.chart()->goalLineY(), f.chart()->barRect(2).top()) << "two hours stand above 1 h 40 min";
    EXPECT_DOUBLE_EQ(ring->ringShare(), 6000.0 / 7200);
    EXPECT_EQ(ring->accessibleName(), "Today: 1 h 40 min of focus, 83 % of the 2 h daily goal");

    namedChild<kit::IconButton>(f.page, QStringLiteral("goalLess"))->click();
    namedChild<kit::IconButton>(f.page, QStringLiteral("goalLess"))->click();
    namedChild<kit::IconButton>(f.page, QStringLiteral("goalLess"))->click();
    EXPECT_EQ(f.stores.settings.dailyFocusGoalMinutes(), 75);
    EXPECT_EQ(ring->ringShare(), 1) << "past the goal the ring is full";
    EXPECT_GT(*f.chart()->goalLineY(), f.chart()->barRect(2).top());

    f.click("range-year");
    EXPECT_EQ(f.chart()->goalSeconds(), 7 * 75 * 60) << "a week's bar against a week of goals";

    goalSwitch->click();
    EXPECT_EQ(f.stores.settings.dailyFocusGoalMinutes(), 0);
    EXPECT_FALSE(f.chart()->goalLineY());
    EXPECT_EQ(ring->ringShare(), 0);
    goalSwitch->click();
    EXPECT_EQ(f.stores.settings.dailyFocusGoalMinutes(), 75) << "turned on again at the goal it had";
}

TEST(statistics_page_test, tab_and_shift_tab_walk_every_control_of_the_page)
{
    StatisticsFixture f;
    f.stores.settings.setDailyFocusGoal(60);
    auto* first = namedChild<QWidget>(f.page, QStringLiteral("range-week"));
    first->setFocus(Qt::TabFocusReason);
    QStringList forward{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 12; ++i) {
        testing::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    const QStringList expected{"range-week", "range-month", "range-year", "previous",      "focusChart",
                               "goalSwitch", "goalLess",    "goalMore",   "exportHistory", "clearHistory"};
    EXPECT_EQ(forward.mid(0, expected.size()), expected) << "next is disabled in the week that holds today";
    EXPECT_EQ(forward[expected.size()], "range-week") << "and round again";
    first->setFocus(Qt::TabFocusReason);
    for (int i = static_cast<int>(expected.size()) - 1; i > 0; --i) {
        testing::pressKey(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), expected[i]);
    }
    for (const char* name : {"range-week", "previous", "goalSwitch", "goalLess", "exportHistory", "clearHistory"})
        EXPECT_FALSE(namedChild<QWidget>(f.page, QString::fromLatin1(name))->accessibleName().isEmpty()) << name;
}

TEST(statistics_page_test, export_writes_the_history_as_csv_or_icalendar)
{
    StatisticsFixture f;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString csvPath = folder.filePath(QStringLiteral("history.csv"));
    ASSERT_TRUE(writeHistoryFile(f.history, csvPath, core::ExportFormat::Csv));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = csv.readAll().split('\n');
    ASSERT_EQ(rows.size(), 1 + 8 + 1) << "the header, a row per record, and the last line's end";
    EXPECT_EQ(rows[0], "started,ended,type,planned_seconds,elapsed_seconds,outcome,preset,plant\r");
    EXPECT_EQ(rows[1],
              "2026-12-12T17:30:00+00:00,2026-12-12T18:00:00+00:00,focus,1800,1800,completed,classic,"
              "peace-lily\r");

    const QString icsPath = folder.filePath(QStringLiteral("history.ics"));
    ASSERT_TRUE(writeHistoryFile(f.history, icsPath, core::ExportFormat::ICalendar));
    QFile ics(icsPath);
    ASSERT_TRUE(ics.open(QIODevice::ReadOnly));
    EXPECT_EQ(ics.readAll().count("BEGIN:VEVENT"), 7) << "the focus sessions, not the break";

    const QString nowhere = folder.filePath(QStringLiteral("missing/history.csv"));
    EXPECT_FALSE(writeHistoryFile(f.history, nowhere, core::ExportFormat::Csv));
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST(statistics_page_test, clear_asks_first_and_then_clears_the_history)
{
    StatisticsFixture f;
    const auto openDialog = [&f] {
        f.click("clearHistory");
        auto* dialog = f.window.findChild<kit::ConfirmDialog*>(QStringLiteral("ClearHistoryDialog"));
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(testing::waitUntil([dialog] { return !dialog->isAnimating(); }));
        }
        return dialog;
    };
    QPointer<kit::ConfirmDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->confirmButton()->variant(), kit::TextButton::Variant::Destructive);
    EXPECT_EQ(QApplication::focusWidget(), dialog->cancelButton()) << "the safe answer has the focus";
    dialog->cancelButton()->click();
    ASSERT_TRUE(testing::waitUntil([&dialog] { return dialog.isNull(); }));
    EXPECT_EQ(f.history.records().size(), 8u);

    dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->confirmButton()->click();
    EXPECT_TRUE(f.history.records().empty());
    EXPECT_EQ(f.figure("completedSessions"), "0") << "the page follows the history's change";
    EXPECT_EQ(f.figure("completionRate"), "–");
    EXPECT_EQ(f.focusPerBar(), std::vector<double>(7, 0));
}

TEST(statistics_page_test, without_a_history_the_page_is_empty_and_offers_no_export)
{
    HistoryFixture f;
    ViewContext context = f.historyContext();
    context.history = nullptr;
    StatisticsPage page(context);
    EXPECT_EQ(page.findChild<StatTile*>(QStringLiteral("thisWeek"))->value(), "0 min");
    EXPECT_FALSE(namedChild<kit::TextButton>(&page, QStringLiteral("exportHistory"))->isEnabled());
    EXPECT_FALSE(namedChild<kit::TextButton>(&page, QStringLiteral("clearHistory"))->isEnabled());
    page.setRange(StatisticsPage::Range::Month);
    EXPECT_EQ(namedChild<FocusChart>(&page, QStringLiteral("focusChart"))->bars().size(), 31u);
}

}  // namespace
}  // namespace budtick::views
