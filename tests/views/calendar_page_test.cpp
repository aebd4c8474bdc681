#include "views/history/calendar_page.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "history_fixture.h"
#include "kit/text_button.h"
#include "kit/themed_label.h"
#include "views/history/plant_stills.h"

namespace budtick::views {
namespace {

using testing::completingPlan;
using testing::HistoryFixture;
using testing::namedChild;
using testing::sessionEnding;

// Wednesday 16 December: 1 h 40 min of focus and four plans completed, one of them with a plant
// the catalogue does not hold; and a session in November.
std::vector<core::HistoryRecord> seededMonth()
{
    const QDate d = HistoryFixture::TODAY;
    return {
        sessionEnding(QDate(2026, 11, 30), 9, 0, 25),
        completingPlan(sessionEnding(d, 9, 0, 50), "peace-lily"),
        completingPlan(sessionEnding(d, 10, 0, 25), "snake-plant"),
        completingPlan(sessionEnding(d, 11, 0, 25), "peace-lily"),
        completingPlan(sessionEnding(d, 12, 0, 0.5, "break"), "fern"),
        // Started at 9:30 in Berlin (8:30 UTC): the day shows it at 9:30.
        sessionEnding(d.addDays(1), 9, 55, 25, "focus", 3600),
    };
}

struct CalendarFixture : HistoryFixture {
    QWidget window;
    PlantStills stills{stores.settings.plants(), context().playerFactory};
    QPointer<CalendarPage> page;

    CalendarFixture()
    {
        history.setRecords(seededMonth());
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        ViewContext viewContext = historyContext();
        viewContext.plantStills = &stills;
        page = new CalendarPage(viewContext, &window);
        layout->addWidget(page);
        window.resize(900, 800);
        EXPECT_TRUE(testing::showActive(window));
    }

    [[nodiscard]] MonthGrid* grid() const { return namedChild<MonthGrid>(page, QStringLiteral("monthGrid")); }
    [[nodiscard]] YearMap* year() const { return namedChild<YearMap>(page, QStringLiteral("yearMap")); }
    void press(QWidget* target, Qt::Key key) { testing::pressKey(target, key); }
};

TEST(calendar_page_test, a_day_cell_names_its_focus_and_plants_and_the_plants_are_drawn_from_stills)
{
    CalendarFixture f;
    EXPECT_EQ(f.history.rangeReads, 1);
    MonthGrid* grid = f.grid();
    EXPECT_EQ(grid->firstShown(), QDate(2026, 11, 30)) << "the Monday of the week of the 1st";
    EXPECT_EQ(f.page->periodTitle(), "December 2026");

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 6);
    EXPECT_EQ(table->tableInterface()->columnCount(), 7);
    EXPECT_EQ(table->tableInterface()->columnDescription(0), "Monday");
    // Wednesday the 16th: the third row (from 30 November), the third column.
    QAccessibleInterface* sixteenth = table->tableInterface()->cellAt(2, 2);
    ASSERT_NE(sixteenth, nullptr);
    EXPECT_EQ(sixteenth->text(QAccessible::Name), "16 December: 1 h 40 min of focus, 4 plants");
    EXPECT_TRUE(sixteenth->state().selected) << "today is chosen at first";
    EXPECT_EQ(table->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), "30 November: 25 min of focus");
    EXPECT_EQ(table->tableInterface()->cellAt(2, 3)->text(QAccessible::Name), "17 December: 25 min of focus");
    EXPECT_EQ(table->tableInterface()->cellAt(2, 4)->text(QAccessible::Name), "18 December: no focus");
    EXPECT_GT(f.page->days().strengthOn(QDate(2026, 12, 16)), f.page->days().strengthOn(QDate(2026, 12, 17)));
    EXPECT_EQ(f.page->days().strengthOn(QDate(2026, 12, 18)), 0);

    // The pictures come from the document once per plant, not at every paint.
    (void)grid->grab();
    (void)grid->grab();
    EXPECT_EQ(f.stills.documentsLoaded(), 2) << "peace lily and snake plant; the unknown fern loads nothing";
    EXPECT_EQ(f.playerLog->loads, 2);
}

TEST(calendar_page_test, the_keyboard_moves_through_days_and_months_and_enter_opens_the_day)
{
    CalendarFixture f;
    MonthGrid* grid = f.grid();
    grid->setFocus(Qt::TabFocusReason);
    struct Step {
        Qt::Key key;
        QDate selected;
        int reads;  // after the key
    };
    const Step steps[] = {
        {Qt::Key_Right, {2026, 12, 17}, 1}, {Qt::Key_Down, {2026, 12, 24}, 1},     {Qt::Key_PageUp, {2026, 11, 24}, 2},
        {Qt::Key_Up, {2026, 11, 17}, 2},    {Qt::Key_PageDown, {2026, 12, 17}, 3}, {Qt::Key_Home, {2026, 12, 16}, 3},
        {Qt::Key_Up, {2026, 12, 9}, 3},     {Qt::Key_Up, {2026, 12, 2}, 3},        {Qt::Key_Left, {2026, 12, 1}, 3},
        {Qt::Key_Left, {2026, 11, 30}, 4},
    };
    for (const Step& step : steps) {
        f.press(grid, step.key);
        EXPECT_EQ(f.page->selectedDate(), step.selected) << step.selected.toString().toStdString();
        EXPECT_EQ(f.history.rangeReads, step.reads) << step.selected.toString().toStdString();
    }
    EXPECT_EQ(f.page->periodTitle(), "November 2026");
    EXPECT_TRUE(grid->hasFocus()) << "the grid keeps the keyboard across months";
    EXPECT_TRUE(grid->isFocusVisible());

    f.press(grid, Qt::Key_Home);
    f.press(grid, Qt::Key_Return);
    auto* dialog = f.window.findChild<DayDialog*>(QStringLiteral("DayDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "Wednesday 16 December 2026");
    EXPECT_EQ(dialog->descriptionLabel()->text(), "1 h 40 min of focus, 1 min of breaks, 4 plants");
    QStringList cells;
    for (const kit::ThemedLabel* label : dialog->findChildren<kit::ThemedLabel*>()) {
        if (label->parent() && label->parent()->objectName() == QStringLiteral("sessions"))
            cells << label->text();
    }
    EXPECT_EQ(cells.mid(0, 4), (QStringList{"08:10", "Focus", "50 min", "Completed"}));
    EXPECT_EQ(cells.size(), 4 * 4);
    dialog->dismiss();

    // A session started in another time zone shows the time it was lived at.
    f.press(grid, Qt::Key_Right);
    f.press(grid, Qt::Key_Enter);
    QPointer<DayDialog> next;
    ASSERT_TRUE(testing::waitUntil([&] {
        for (DayDialog* open : f.window.findChildren<DayDialog*>()) {
            if (!open->isClosing())
                next = open;
        }
        return !next.isNull();
    }));
    const QStringList texts = [&next] {
        QStringList all;
        for (const kit::ThemedLabel* label : next->findChildren<kit::ThemedLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains("09:30")) << texts.join(", ").toStdString();
}

TEST(calendar_page_test, the_year_shows_twelve_months_from_one_read_and_keeps_the_keyboard)
{
    CalendarFixture f;
    namedChild<kit::TextButton>(f.page, QStringLiteral("view-year"))->click();
    EXPECT_EQ(f.page->view(), CalendarPage::View::Year);
    EXPECT_EQ(f.history.rangeReads, 2);
    EXPECT_EQ(f.page->days().range, dayRange(QDate(2026, 1, 1), QDate(2026, 12, 31)));
    EXPECT_EQ(f.page->periodTitle(), "2026");
    YearMap* year = f.year();
    EXPECT_TRUE(year->isVisible());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(year);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->tableInterface()->cellAt(11, 15)->text(QAccessible::Name),
              "16 December: 1 h 40 min of focus, 4 plants");
    EXPECT_EQ(table->tableInterface()->cellAt(1, 30)->text(QAccessible::Name), "") << "there is no 31 February";
    EXPECT_EQ(table->tableInterface()->rowDescription(1), "February");

    year->setFocus(Qt::TabFocusReason);
    f.press(year, Qt::Key_PageUp);
    EXPECT_EQ(f.page->selectedDate(), QDate(2026, 11, 16));
    EXPECT_EQ(f.history.rangeReads, 2) << "November is in the year read";
    f.press(year, Qt::Key_Home);
    f.press(year, Qt::Key_Down);
    f.press(year, Qt::Key_Down);
    EXPECT_EQ(f.page->selectedDate(), QDate(2026, 12, 30));
    f.press(year, Qt::Key_Down);
    EXPECT_EQ(f.page->selectedDate(), QDate(2027, 1, 6));
    EXPECT_EQ(f.history.rangeReads, 3);
    EXPECT_TRUE(year->hasFocus());

    namedChild<kit::TextButton>(f.page, QStringLiteral("view-month"))->click();
    EXPECT_EQ(f.page->periodTitle(), "January 2027");
    namedChild<kit::TextButton>(f.page, QStringLiteral("today"))->click();
    EXPECT_EQ(f.page->selectedDate(), HistoryFixture::TODAY);
}

TEST(calendar_page_test, tab_walks_the_header_then_the_grid)
{
    CalendarFixture f;
    namedChild<QWidget>(f.page, QStringLiteral("view-month"))->setFocus(Qt::TabFocusReason);
    QStringList names{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 5; ++i) {
        testing::pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        names << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(names, (QStringList{"view-month", "view-year", "previous", "next", "today", "monthGrid"}));
    testing::pressKey(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "today");
}

}  // namespace
}  // namespace budtick::views
