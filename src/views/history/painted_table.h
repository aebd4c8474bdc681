#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace budtick::views {

// A painted widget that shows its data as a table of items (the chart's bars, the calendar's
// days) and tells assistive technology about them: it is read as a table whose cells carry
// each item's name, place and whether it is the current one.
class PaintedTable {
public:
    virtual ~PaintedTable() = default;

    [[nodiscard]] virtual int tableRows() const = 0;
    [[nodiscard]] virtual int tableColumns() const = 0;
    // The cell's accessible name; empty for a place that holds no item.
    [[nodiscard]] virtual QString cellName(int row, int column) const = 0;
    // In the widget's coordinates.
    [[nodiscard]] virtual QRect cellRect(int row, int column) const = 0;
    [[nodiscard]] virtual bool isCellCurrent(int /*row*/, int /*column*/) const { return false; }
    [[nodiscard]] virtual QString columnHeader(int /*column*/) const { return {}; }
    [[nodiscard]] virtual QString rowHeader(int /*row*/) const { return {}; }
};

// Makes assistive technology read every PaintedTable widget as a table; safe to call often.
void installPaintedTableAccessibility();
// Tells assistive technology that the table's cells changed.
void announceTableChange(QWidget* table);
// Tells assistive technology that the current cell moved to (row, column), while the table has
// the keyboard focus.
void announceCurrentCell(QWidget* table, int row, int column);

}  // namespace budtick::views
