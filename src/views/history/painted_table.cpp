#include "painted_table.h"

#include <map>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace budtick::views {
namespace {

PaintedTable* tableOf(QWidget* widget) { return dynamic_cast<PaintedTable*>(widget); }

class AccessibleTable;

class AccessibleCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    AccessibleCell(QWidget* widget, int row, int column)
        : m_widget(widget)
        , m_row(row)
        , m_column(column)
    {
    }

    [[nodiscard]] bool isValid() const override
    {
        const PaintedTable* data = m_widget ? tableOf(m_widget) : nullptr;
        return data && m_row < data->tableRows() && m_column < data->tableColumns();
    }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    [[nodiscard]] QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_widget);
    }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return tableOf(m_widget)->cellName(m_row, m_column);
    }
    void setText(QAccessible::Text, const QString&) override {}
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = tableOf(m_widget)->cellRect(m_row, m_column);
        return {m_widget->mapToGlobal(local.topLeft()), local.size()};
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Cell; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        if (!isValid())
            return state;
        state.focusable = m_widget->focusPolicy() != Qt::NoFocus;
        state.selectable = state.focusable;
        const bool current = tableOf(m_widget)->isCellCurrent(m_row, m_column);
        state.selected = current;
        state.focused = current && m_widget->hasFocus();
        state.invisible = !m_widget->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    [[nodiscard]] bool isSelected() const override { return state().selected; }
    [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    [[nodiscard]] int columnIndex() const override { return m_column; }
    [[nodiscard]] int rowIndex() const override { return m_row; }
    [[nodiscard]] int columnExtent() const override { return 1; }
    [[nodiscard]] int rowExtent() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<QWidget> m_widget;
    int m_row;
    int m_column;
};

class AccessibleTable final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit AccessibleTable(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Table)
    {
    }

    ~AccessibleTable() override
    {
        // Once the application has gone, Qt's registry deletes what is left itself.
        if (!QCoreApplication::instance())
            return;
        for (const auto& [index, id] : m_ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    [[nodiscard]] int childCount() const override { return rowCount() * columnCount(); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        const int columns = columnCount();
        if (index < 0 || columns == 0 || index >= childCount())
            return nullptr;
        return cellAt(index / columns, index % columns);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || child->role() != QAccessible::Cell)
            return -1;
        for (const auto& [index, id] : m_ids) {
            if (QAccessible::accessibleInterface(id) == child)
                return index < childCount() ? index : -1;
        }
        return -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        for (int row = 0; row < rowCount(); ++row) {
            for (int column = 0; column < columnCount(); ++column) {
                if (data()->cellRect(row, column).contains(local))
                    return cellAt(row, column);
            }
        }
        return nullptr;
    }

    // The table: its cells are made as they are asked for and kept in Qt's registry.
    [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        const int index = row * columnCount() + column;
        QAccessible::Id& id = m_ids[index];
        QAccessibleInterface* cell = id ? QAccessible::accessibleInterface(id) : nullptr;
        const auto* known = cell ? dynamic_cast<QAccessibleTableCellInterface*>(cell) : nullptr;
        if (!known || known->rowIndex() != row || known->columnIndex() != column) {
            if (cell)
                QAccessible::deleteAccessibleInterface(id);
            id = QAccessible::registerAccessibleInterface(new AccessibleCell(widget(), row, column));
            cell = QAccessible::accessibleInterface(id);
        }
        return cell;
    }
    [[nodiscard]] int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (int row = 0; row < rowCount(); ++row) {
            for (int column = 0; column < columnCount(); ++column) {
                if (data()->isCellCurrent(row, column))
                    cells.push_back(cellAt(row, column));
            }
        }
        return cells;
    }
    [[nodiscard]] QString columnDescription(int column) const override { return data()->columnHeader(column); }
    [[nodiscard]] QString rowDescription(int row) const override { return data()->rowHeader(row); }
    [[nodiscard]] int selectedColumnCount() const override { return 0; }
    [[nodiscard]] int selectedRowCount() const override { return 0; }
    [[nodiscard]] int columnCount() const override { return data()->tableColumns(); }
    [[nodiscard]] int rowCount() const override { return data()->tableRows(); }
    [[nodiscard]] QList<int> selectedColumns() const override { return {}; }
    [[nodiscard]] QList<int> selectedRows() const override { return {}; }
    [[nodiscard]] bool isColumnSelected(int) const override { return false; }
    [[nodiscard]] bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    [[nodiscard]] PaintedTable* data() const { return tableOf(widget()); }

    mutable std::map<int, QAccessible::Id> m_ids;  // by index: row × columns + column
};

QAccessibleInterface* tableAccessible(const QString& /*className*/, QObject* object)
{
    auto* widget = object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
    if (widget && tableOf(widget))
        return new AccessibleTable(widget);
    return nullptr;
}

}  // namespace

void installPaintedTableAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(tableAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceTableChange(QWidget* table)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent reorder(table, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void announceCurrentCell(QWidget* table, int row, int column)
{
    if (!QAccessible::isActive() || !table->hasFocus())
        return;
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(table);
    auto* cells = interface ? interface->tableInterface() : nullptr;
    if (QAccessibleInterface* cell = cells ? cells->cellAt(row, column) : nullptr) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

}  // namespace budtick::views
