#pragma once

#include <memory>
#include <vector>

#include <QDate>
#include <QWidget>

#include "calendar_views.h"
#include "core/history.h"
#include "core/signal.h"
#include "kit/dialog.h"
#include "views/view_context.h"

class QStackedWidget;
class QVBoxLayout;

namespace budtick::kit {
class IconButton;
class TextButton;
class ThemedLabel;
}  // namespace budtick::kit

namespace budtick::views {

class PlantStills;

// One day of the calendar opened: its totals and its sessions (start, type, length, outcome),
// each at the local time it was lived in.
class DayDialog final : public kit::Dialog {
    Q_OBJECT

public:
    DayDialog(QWidget* window, QDate date, const CalendarDays& days, const std::vector<core::HistoryRecord>& records);

    // The sessions that started or ended on `date`, in the records' own local days.
    [[nodiscard]] static std::vector<core::HistoryRecord> sessionsOn(QDate date,
                                                                     const std::vector<core::HistoryRecord>& records);
};

// The calendar page ("/calendar"): a month as a grid of days, or the year as twelve small
// months, each day filled as strongly as its focus time, with the plants grown that day. The
// keyboard moves through the days (see CalendarView) and Enter opens one. It reads the history
// once per month or year shown, and again when the history changes.
class CalendarPage final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int MAX_WIDTH = 1024;
    static constexpr int PADDING_X = 24;
    static constexpr int PADDING_Y = 16;

    enum class View { Month = 0, Year = 1 };

    explicit CalendarPage(const ViewContext& context, QWidget* parent = nullptr);
    ~CalendarPage() override;

    [[nodiscard]] View view() const { return m_view; }
    void setView(View view);
    [[nodiscard]] QDate selectedDate() const { return m_selected; }
    // Chooses a day, showing its month (or year) and reading it when it is not shown yet.
    void selectDate(QDate date);
    // A month (or year) back or on, keeping the day of the month where it can.
    void stepPeriod(int direction);
    void openDay(QDate date);
    [[nodiscard]] const CalendarDays& days() const { return m_days; }
    [[nodiscard]] QString periodTitle() const;

    void reload();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] core::DayRange rangeFor(QDate date) const;
    void syncControls();

    ViewContext m_context;
    std::unique_ptr<PlantStills> m_ownStills;  // when the frame keeps none
    PlantStills* m_stills;
    QDate m_today;
    QDate m_selected;
    View m_view = View::Month;
    CalendarDays m_days;
    int m_goalMinutes = 0;  // the daily goal the fills were worked out for
    QVBoxLayout* m_column;
    std::vector<kit::TextButton*> m_viewButtons;
    kit::IconButton* m_previous;
    kit::ThemedLabel* m_title;
    kit::IconButton* m_next;
    kit::TextButton* m_todayButton;
    QStackedWidget* m_stack;
    MonthGrid* m_grid;
    YearMap* m_year;
    std::vector<core::Signal<>::ScopedConnection> m_connections;
};

}  // namespace budtick::views
