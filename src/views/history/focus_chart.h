#pragma once

#include <optional>
#include <vector>

#include <QWidget>

#include "painted_table.h"

class QVariantAnimation;

namespace budtick::views {

// The bar chart of focus time: a bar per day (or per week), focus in --primary with the breaks
// stacked above it in --secondary, an axis of hours, and the daily goal as a dashed line. A new
// set of bars grows from the old one over ANIMATION_MS. With the keyboard focus, Left and Right
// (Home, End) pick a bar, whose figures show in a tooltip; the pointer shows them too. Screen
// readers read the bars as a table, one row per bar.
class FocusChart final : public QWidget, public PaintedTable {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int ANIMATION_MS = 150;
    static constexpr int HEIGHT = 220;
    static constexpr int AXIS_WIDTH = 44;
    static constexpr int LABEL_HEIGHT = 22;
    static constexpr int TOP_ROOM = 10;
    static constexpr int MAX_BAR_WIDTH = 36;

    struct Bar {
        QString axisLabel;  // under the bar; empty leaves the place free
        QString name;  // "Mon 16 Dec", "Week of 14 Dec"
        double focusSeconds = 0;
        double breakSeconds = 0;
        bool current = false;  // today, or this week: its label is drawn in the text colour
    };

    explicit FocusChart(QWidget* parent = nullptr);

    // New bars; `animate` grows them from the bars shown (a range change), otherwise they jump.
    void setBars(std::vector<Bar> bars, bool animate);
    [[nodiscard]] const std::vector<Bar>& bars() const { return m_bars; }
    // The goal line's height in seconds per bar; 0 draws none.
    void setGoalSeconds(double seconds);
    [[nodiscard]] double goalSeconds() const { return m_goalSeconds; }

    // "Mon 16 Dec: 1 h 40 min of focus" (and the breaks, when there were any).
    [[nodiscard]] QString barName(int index) const;
    // The bar as drawn now (focus and breaks together), in widget coordinates.
    [[nodiscard]] QRectF barRect(int index) const;
    // The seconds at the top of the axis, once any animation has ended.
    [[nodiscard]] double scaleSeconds() const { return m_scale; }
    // Where the goal line is drawn; none without a goal.
    [[nodiscard]] std::optional<qreal> goalLineY() const;
    [[nodiscard]] bool isAnimating() const;
    [[nodiscard]] int selectedBar() const { return m_selected; }

    // PaintedTable: one row per bar.
    [[nodiscard]] int tableRows() const override { return static_cast<int>(m_bars.size()); }
    [[nodiscard]] int tableColumns() const override { return 1; }
    [[nodiscard]] QString cellName(int row, int column) const override;
    [[nodiscard]] QRect cellRect(int row, int column) const override;
    [[nodiscard]] bool isCellCurrent(int row, int column) const override;
    [[nodiscard]] QString columnHeader(int column) const override;
    [[nodiscard]] QString rowHeader(int row) const override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    [[nodiscard]] QRectF plotRect() const;
    [[nodiscard]] qreal slotWidth() const;
    [[nodiscard]] double shownScale() const;
    [[nodiscard]] double shown(double from, double to) const;
    [[nodiscard]] std::optional<int> barAt(const QPoint& position) const;
    void select(int index);
    void showTooltip(std::optional<int> index);

    std::vector<Bar> m_bars;
    std::vector<Bar> m_from;  // the bars shown before, while growing into the new ones
    double m_scale = 3600;
    double m_fromScale = 3600;
    double m_goalSeconds = 0;
    double m_progress = 1;
    QVariantAnimation* m_animation;
    int m_selected = -1;  // the bar picked by keyboard
    bool m_focusVisible = false;
    std::optional<int> m_hovered;
};

}  // namespace budtick::views
