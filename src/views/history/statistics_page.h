#pragma once

#include <vector>

#include <QDate>
#include <QWidget>

#include "core/history.h"
#include "core/history_export.h"
#include "core/history_stats.h"
#include "core/signal.h"
#include "views/view_context.h"

class QLabel;
class QVBoxLayout;

namespace budtick::kit {
class IconButton;
class Switch;
class TextButton;
class ThemedLabel;
}  // namespace budtick::kit

namespace budtick::views {

class FocusChart;
class HourStrip;
class StatTile;
class TodayTile;

// Writes the whole focus history to `path` in `format`, replacing the file only once all of it
// is written. False when the file cannot be written.
[[nodiscard]] bool writeHistoryFile(core::HistoryReader& reader, const QString& path, core::ExportFormat format);

// The statistics page ("/analytics"): the headline figures (today inside the daily goal's
// ring, this week and month, the streaks, the completed focus sessions and the completion
// rate), the chart of focus time over a week, a month or a year with arrows through time, when
// in the day focus happens over the same range, the daily goal, and the history's export and
// deletion. It reads the history once when it opens and when the history changes, and once per
// change of the chart's range; nothing is read while painting.
class StatisticsPage final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int MAX_WIDTH = 1024;
    static constexpr int PADDING_X = 24;
    static constexpr int PADDING_Y = 16;
    static constexpr int BLOCK_GAP = 16;
    static constexpr int GOAL_STEP_MINUTES = 15;
    static constexpr int DEFAULT_GOAL_MINUTES = 120;

    enum class Range { Week = 0, Month = 1, Year = 2 };

    explicit StatisticsPage(const ViewContext& context, QWidget* parent = nullptr);
    ~StatisticsPage() override;

    [[nodiscard]] Range range() const { return m_range; }
    void setRange(Range range);
    // One period back (-1) or on (+1); never past the one that holds today.
    void step(int direction);
    // The days the chart covers now.
    [[nodiscard]] core::DayRange chartDays() const;
    [[nodiscard]] QString rangeTitle() const;

    // Reads the history again and shows it.
    void reload();
    // Asks for a file and writes the history to it.
    void exportHistory();
    // Asks, then deletes the whole history.
    void confirmClear();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QWidget* buildFigures();
    [[nodiscard]] QWidget* buildChart();
    [[nodiscard]] QWidget* buildHours();
    [[nodiscard]] QWidget* buildGoal();
    [[nodiscard]] QWidget* buildHistoryActions();
    void showChart(const std::vector<core::HistoryRecord>& records, bool animate);
    void showFigures(const std::vector<core::HistoryRecord>& records);
    void showGoal();
    void changeGoal(int minutes);
    void syncRangeControls();
    void centreColumn();

    ViewContext m_context;
    QDate m_today;
    QDate m_anchor;  // a day of the period the chart shows
    Range m_range = Range::Week;
    QVBoxLayout* m_column;
    TodayTile* m_todayTile = nullptr;
    StatTile* m_week = nullptr;
    StatTile* m_month = nullptr;
    StatTile* m_currentStreak = nullptr;
    StatTile* m_longestStreak = nullptr;
    StatTile* m_completed = nullptr;
    StatTile* m_rate = nullptr;
    std::vector<kit::TextButton*> m_rangeButtons;
    kit::ThemedLabel* m_rangeTitle = nullptr;
    kit::IconButton* m_previous = nullptr;
    kit::IconButton* m_next = nullptr;
    FocusChart* m_chart = nullptr;
    HourStrip* m_hours = nullptr;
    kit::Switch* m_goalSwitch = nullptr;
    kit::IconButton* m_goalLess = nullptr;
    kit::IconButton* m_goalMore = nullptr;
    kit::ThemedLabel* m_goalValue = nullptr;
    kit::TextButton* m_export = nullptr;
    kit::TextButton* m_clear = nullptr;
    int m_lastGoalMinutes = DEFAULT_GOAL_MINUTES;
    std::vector<core::Signal<>::ScopedConnection> m_connections;  // end with the page
};

}  // namespace budtick::views
