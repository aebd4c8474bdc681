#pragma once

#include <string>
#include <vector>

#include <QDate>
#include <QWidget>

#include "core/history_stats.h"
#include "painted_table.h"

namespace budtick::views {

class PlantStills;

// What the calendar shows of each day of the range it has read.
struct CalendarDays {
    core::DayRange range;
    std::vector<double> focusSeconds;  // per day of the range
    std::vector<std::vector<std::string>> plants;  // the plants of the plans completed that day
    double fullSeconds = 3600;  // the focus time drawn at full strength

    [[nodiscard]] bool holds(QDate date) const;
    [[nodiscard]] double focusOn(QDate date) const;
    [[nodiscard]] const std::vector<std::string>& plantsOn(QDate date) const;
    // 0 for a day without focus; otherwise from a faint fill to 1 at fullSeconds and beyond.
    [[nodiscard]] double strengthOn(QDate date) const;
    // "16 December: 1 h 40 min of focus, 2 plants".
    [[nodiscard]] QString dayName(QDate date) const;
};

// What the month grid and the year's heat map share: the days they draw, the chosen day with
// its ring while the keyboard is on the view, and the keys. Arrows move a day (Up and Down a
// week), Page Up and Page Down a month, Home goes to today, Enter opens the chosen day. The
// view only asks: the page moves the choice, reading another month or year when it must.
class CalendarView : public QWidget, public PaintedTable {
    Q_OBJECT

public:
    using base = QWidget;

    CalendarView(const CalendarDays& days, PlantStills* stills, QWidget* parent = nullptr);

    void setDates(QDate today, QDate selected);
    [[nodiscard]] QDate selectedDate() const { return m_selected; }
    [[nodiscard]] bool isFocusVisible() const { return m_focusVisible; }
    // The chosen day's place, in the view's coordinates.
    [[nodiscard]] virtual QRect dayRect(QDate date) const = 0;

    [[nodiscard]] bool isCellCurrent(int row, int column) const override;

Q_SIGNALS:
    void selectRequested(QDate date);
    void openRequested(QDate date);

protected:
    // The day at (row, column) of the table, or a null date.
    [[nodiscard]] virtual QDate dateAt(int row, int column) const = 0;
    [[nodiscard]] virtual QDate dateAtPoint(const QPoint& position) const = 0;
    void paintFocusRing(QPainter& painter, const QRectF& cell) const;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    const CalendarDays& m_days;
    PlantStills* m_stills;
    QDate m_today;
    QDate m_selected;
    bool m_focusVisible = false;
};

// A month as a grid of weeks (six rows, starting on the locale's first day of the week): each
// day its number, a --primary fill as strong as its focus time, and the plants of the plans
// completed that day (three, then "+N").
class MonthGrid final : public CalendarView {
    Q_OBJECT

public:
    using base = CalendarView;

    static constexpr int HEADER_HEIGHT = 24;
    static constexpr int CELL_HEIGHT = 72;
    static constexpr int GAP = 6;
    static constexpr int PLANT_SIZE = 20;
    static constexpr int MAX_PLANTS = 3;

    MonthGrid(const CalendarDays& days, PlantStills* stills, QWidget* parent = nullptr);

    // The month shown, and the first day of the grid.
    void setMonth(QDate firstOfMonth, QDate firstShown);
    [[nodiscard]] QDate firstShown() const { return m_firstShown; }
    [[nodiscard]] QRect dayRect(QDate date) const override;

    [[nodiscard]] int tableRows() const override { return 6; }
    [[nodiscard]] int tableColumns() const override { return 7; }
    [[nodiscard]] QString cellName(int row, int column) const override;
    [[nodiscard]] QRect cellRect(int row, int column) const override;
    [[nodiscard]] QString columnHeader(int column) const override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    [[nodiscard]] QDate dateAt(int row, int column) const override;
    [[nodiscard]] QDate dateAtPoint(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QDate m_month;
    QDate m_firstShown;
};

// A year as twelve small months, each day a square filled like the month grid's.
class YearMap final : public CalendarView {
    Q_OBJECT

public:
    using base = CalendarView;

    static constexpr int SQUARE = 14;
    static constexpr int GAP = 3;
    static constexpr int MONTH_GAP = 20;
    static constexpr int TITLE_HEIGHT = 22;

    YearMap(const CalendarDays& days, PlantStills* stills, QWidget* parent = nullptr);

    void setYear(int year, int firstWeekday);
    [[nodiscard]] QRect dayRect(QDate date) const override;

    // One row per month, one column per day of the month.
    [[nodiscard]] int tableRows() const override { return 12; }
    [[nodiscard]] int tableColumns() const override { return 31; }
    [[nodiscard]] QString cellName(int row, int column) const override;
    [[nodiscard]] QRect cellRect(int row, int column) const override;
    [[nodiscard]] QString rowHeader(int row) const override;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    [[nodiscard]] QDate dateAt(int row, int column) const override;
    [[nodiscard]] QDate dateAtPoint(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int monthsPerRow(int width) const;
    [[nodiscard]] QRect monthRect(int month) const;

    int m_year = 2000;
    int m_firstWeekday = 1;
};

}  // namespace budtick::views
