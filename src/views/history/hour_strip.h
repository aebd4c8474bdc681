#pragma once

#include <array>

#include <QWidget>

#include "painted_table.h"

namespace budtick::views {

// When focus happens: the 24 hours of the day in a row, each filled with --primary as strongly
// as its share of the busiest hour. Read as a one-row table of hours.
class HourStrip final : public QWidget, public PaintedTable {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int CELL_HEIGHT = 28;
    static constexpr int GAP = 3;
    static constexpr int LABEL_HEIGHT = 18;

    explicit HourStrip(QWidget* parent = nullptr);

    void setSeconds(const std::array<double, 24>& seconds);
    [[nodiscard]] const std::array<double, 24>& seconds() const { return m_seconds; }
    // 0 for an hour without focus, 1 for the busiest.
    [[nodiscard]] double strength(int hour) const;

    [[nodiscard]] int tableRows() const override { return 1; }
    [[nodiscard]] int tableColumns() const override { return 24; }
    [[nodiscard]] QString cellName(int row, int column) const override;
    [[nodiscard]] QRect cellRect(int row, int column) const override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::array<double, 24> m_seconds{};
    double m_most = 0;
    int m_hovered = -1;
};

}  // namespace budtick::views
