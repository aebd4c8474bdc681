/*
 * Shows the selected preset in a hand-painted combo box and drops a grouped list of presets below
 * it. setPresets fills one model, whose roles carry an entry's id, the group-label flag and the
 * selected mark; the closed control and the open list both read it. The picker does not change its
 * own selection: a choice goes through chooseRow, which puts the stored selection back and emits
 * presetChosen, and the owner answers with setPresets. m_popupShown is set by showPopup and
 * cleared by hidePopup or by the list window's Hide event.
 */
#include "preset_picker.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "kit/focus_ring.h"
#include "kit/icon.h"
#include "kit/window_width.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {
namespace {

constexpr qreal CONTROL_RADIUS = style::radius::Medium;
constexpr qreal ITEM_RADIUS = style::radius::Small;
constexpr qreal POPUP_RADIUS = style::radius::Medium;
constexpr int ENTRY_HEIGHT = 32;
constexpr int GROUP_HEIGHT = 28;
constexpr int ITEM_PADDING_X = 8;
constexpr int CHECK_SIZE = 16;
constexpr qreal GROUP_FONT_SIZE = 12;

// Ordinary entries do not set this role; an unset role reads as an invalid QVariant, which
// toBool() turns into false.
bool isGroupLabel(const QModelIndex& index) { return index.data(PresetPicker::GroupLabelRole).toBool(); }

// An entry of the open list: its label, --accent under the pointer or the keyboard, and a check
// mark at the right of the selected one. Group labels are small muted text.
class PresetItemDelegate final : public QStyledItemDelegate {
public:
    // Colours come from `paletteSource`: the list itself is a window of its own, without a theme.
    PresetItemDelegate(QWidget* view, QWidget* paletteSource)
        : QStyledItemDelegate(view)
        , m_paletteSource(paletteSource)
    {
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const override
    {
        const bool group = isGroupLabel(index);
        const QFont font = style::baseFont(group ? GROUP_FONT_SIZE : PresetPicker::FONT_SIZE);
        const qreal text = QFontMetricsF(font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
        // Three paddings: left of the text, between text and check mark, and right of the mark. A
        // text 100 px wide gives 100 + 24 + 16 = 140. Room for the mark is kept whether or not the
        // entry is selected, so the width does not change with the selection.
        const int width = static_cast<int>(std::ceil(text)) + 3 * ITEM_PADDING_X + CHECK_SIZE;
        return {width, group ? GROUP_HEIGHT : ENTRY_HEIGHT};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        using style::ColorRole;
        // Looked up at every paint, so a changed theme shows with the next one.
        const style::Palette& palette = style::paletteOf(m_paletteSource);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box(option.rect);
        const QString label = index.data(Qt::DisplayRole).toString();
        if (isGroupLabel(index)) {
            painter->setFont(style::baseFont(GROUP_FONT_SIZE));
            painter->setPen(palette.color(ColorRole::MutedForeground));
            painter->drawText(box.adjusted(ITEM_PADDING_X, 0, -ITEM_PADDING_X, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              label);
            // This early exit must restore too, as the view goes on painting other rows with the
            // same painter.
            painter->restore();
            return;
        }
        // State_Selected is the view's highlight, which moves with the keyboard. The chosen preset
        // is a separate matter and comes from SelectedRole below.
        const bool highlighted = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        if (highlighted) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette.color(ColorRole::Accent));
            painter->drawRoundedRect(box, ITEM_RADIUS, ITEM_RADIUS);
        }
        const QColor ink = palette.color(highlighted ? ColorRole::AccentForeground : ColorRole::PopoverForeground);
        const QFont font = style::baseFont(PresetPicker::FONT_SIZE);
        painter->setFont(font);
        painter->setPen(ink);
        // In an entry 200 px wide the text runs from 8 to 168 and the check mark from 176 to 192.
        const QRectF textBox = box.adjusted(ITEM_PADDING_X, 0, -(2 * ITEM_PADDING_X + CHECK_SIZE), 0);
        // Shortened here because the list may be narrower than its longest entry when the screen
        // limits it.
        painter->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(font).elidedText(label, Qt::ElideRight, textBox.width()));
        if (index.data(PresetPicker::SelectedRole).toBool()) {
            static const kit::Icon check(QStringLiteral("check"));
            check.paint(*painter,
                        QRectF(box.right() - ITEM_PADDING_X - CHECK_SIZE, box.center().y() - CHECK_SIZE / 2.0,
                               CHECK_SIZE, CHECK_SIZE),
                        ink);
        }
        painter->restore();
    }

private:
    // Not owned. The view passes the picker, so the list follows the picker's theme.
    QWidget* m_paletteSource;
};

// One entry of the open list for assistive technology: a list item named by its label,
// described by its hint, whose Press action chooses it through the picker. Group labels are
// static text.
class AccessiblePresetItem final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Tied to a row number, not to a preset: after the model is refilled, the object speaks for
    // whatever entry then stands in that row.
    AccessiblePresetItem(PresetListView* view, int row)
        : m_view(view)
        , m_row(row)
    {
    }

    // Assistive technology may hold this object after the view is gone or the list has become
    // shorter, so the methods that call index() check this first.
    [[nodiscard]] bool isValid() const override
    {
        return m_view && m_view->model() && m_row < m_view->model()->rowCount();
    }
    // A row is not a QObject, so Qt cannot find its interface by object; accessibleItem registers
    // it by hand.
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    [[nodiscard]] QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_view.data());
    }
    [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return index().data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            return index().data(Qt::ToolTipRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}

    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect is in viewport coordinates, while assistive technology expects screen
        // coordinates.
        const QRect local = m_view->visualRect(index());
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    [[nodiscard]] QAccessible::Role role() const override
    {
        return isValid() && isGroupLabel(index()) ? QAccessible::StaticText : QAccessible::ListItem;
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = !m_view->isVisible();
        // A group label ends here: disabled, and neither selectable nor focusable.
        if (isGroupLabel(index())) {
            state.disabled = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        // Selected means the chosen preset, focused the row the keyboard is on. While the user
        // moves through the open list these can be two different rows.
        state.selected = index().data(PresetPicker::SelectedRole).toBool();
        state.checked = state.selected;
        state.focused = m_view->isVisible() && m_view->currentIndex() == index();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Group labels offer no action. The cast is needed because the action base lies at another
        // address in the object than the pointer to the whole.
        if (type == QAccessible::ActionInterface && isValid() && !isGroupLabel(index()))
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override
    {
        // Takes the same way as a click; chooseRow itself turns group labels away.
        if (actionName == pressAction() && isValid())
            m_view->picker()->chooseRow(m_row);
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString& /*actionName*/) const override { return {}; }

private:
    // Needs a live view and model, so callers check isValid() first.
    [[nodiscard]] QModelIndex index() const { return m_view->model()->index(m_row, 0); }

    // Turns null when the view is destroyed, which isValid() relies on.
    QPointer<PresetListView> m_view;
    int m_row;
};

// The open list for assistive technology: a list whose children are the entries.
class AccessiblePresetList final : public QAccessibleWidget {
public:
    explicit AccessiblePresetList(PresetListView* view)
        : QAccessibleWidget(view, QAccessible::List, PresetListView::tr("Presets"))
    {
    }

    // Group labels count as children too, so a child's index equals its row.
    [[nodiscard]] int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? view()->accessibleItem(index) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Comparing pointers works because accessibleItem returns the same object for a row as
        // long as it is cached. Rows not asked for before get their object here.
        for (int row = 0; row < childCount(); ++row) {
            if (view()->accessibleItem(row) == child)
                return row;
        }
        return -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point is in screen coordinates. Where there is no entry under it, the result is
        // null.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->accessibleItem(index.row()) : nullptr;
    }

private:
    [[nodiscard]] PresetListView* view() const { return static_cast<PresetListView*>(widget()); }
};

QAccessibleInterface* presetListFactory(const QString& className, QObject* object)
{
    // Must match the full class name with its namespaces. If the class is renamed without this
    // string, the factory returns null and the list loses its accessible entries. Null for other
    // classes lets Qt try elsewhere.
    if (className == QLatin1String("budtick::views::PresetListView") && object && object->isWidgetType())
        return new AccessiblePresetList(static_cast<PresetListView*>(object));
    return nullptr;
}

QStandardItem* entryItem(const QString& label, const std::string& id, const std::string& hint)
{
    auto* item = new QStandardItem(label);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The id, not the label, is what chooseRow reads back, so two presets with the same name stay
    // distinct.
    item->setData(QString::fromStdString(id), PresetPicker::PresetIdRole);
    if (!hint.empty())
        item->setData(QString::fromStdString(hint), Qt::ToolTipRole);
    return item;
}

QStandardItem* groupItem(const QString& label)
{
    auto* item = new QStandardItem(label);
    // Without flags the row can be neither selected nor made current, so the arrow keys pass over
    // it.
    item->setFlags(Qt::NoItemFlags);
    item->setData(true, PresetPicker::GroupLabelRole);
    return item;
}

}  // namespace

PresetListView::PresetListView(PresetPicker* picker)
    : base(nullptr)
    , m_picker(picker)
{
    // The initialiser of a static runs once, so further pickers do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(presetListFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("presetList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Left unfilled so that the box painted in PresetPicker::eventFilter shows behind the entries.
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new PresetItemDelegate(this, picker));
}

// Qt's registry keeps registered interfaces until they are deleted by id, so they would otherwise
// outlive the view.
PresetListView::~PresetListView() { forgetAccessibleItems(); }

// Creates a row's object on first request and caches its id, not the pointer. The registry owns
// the object from then on.
QAccessibleInterface* PresetListView::accessibleItem(int row)
{
    const auto found = m_accessibleItems.constFind(row);
    if (found != m_accessibleItems.constEnd())
        return QAccessible::accessibleInterface(found.value());
    auto* item = new AccessiblePresetItem(this, row);
    m_accessibleItems.insert(row, QAccessible::registerAccessibleInterface(item));
    return item;
}

void PresetListView::forgetAccessibleItems()
{
    for (const unsigned id : std::as_const(m_accessibleItems))
        QAccessible::deleteAccessibleInterface(id);
    m_accessibleItems.clear();
}

PresetPicker::PresetPicker(QWidget* parent)
    : base(parent)
    , m_model(new QStandardItemModel(this))
    , m_view(new PresetListView(this))
{
    setObjectName(QStringLiteral("PresetPicker"));
    setAccessibleName(tr("Preset"));
    setFont(style::baseFont(FONT_SIZE));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A list that drops below the control, rather than the style's menu laid over it with its
    // scroll arrows.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    setModel(m_model);
    setView(m_view);
    // Asked after setView, which moves the list into the combo box's popup window; before that,
    // window() would be the list itself.
    m_view->window()->installEventFilter(this);
    // Installed after the list's container's own filter, so it is asked first.
    m_view->viewport()->installEventFilter(this);
    // The combo box has already moved its current index when this signal comes; chooseRow moves it
    // back.
    connect(this, &QComboBox::activated, this, &PresetPicker::chooseRow);
    // In a narrow window the limit is lifted, so the control can fill the row; from
    // NARROW_WINDOW_WIDTH on, MAX_WIDTH holds.
    kit::followWindowWidth(this, [this](int windowWidth) {
        setMaximumWidth(windowWidth >= kit::NARROW_WINDOW_WIDTH ? MAX_WIDTH : QWIDGETSIZE_MAX);
    });
    // Puts the fixed entries in place from the start, with nothing selected.
    setPresets({}, {});
}

void PresetPicker::setPresets(const std::string& selectedPresetId, const std::vector<core::Preset>& customPresets)
{
    m_selected = selectedPresetId;
    // Clearing and refilling the model moves the current index, and the combo box would report
    // that as a change. The model's own signals still pass, so the view follows.
    const QSignalBlocker blocker(this);
    m_model->clear();
    m_model->appendRow(entryItem(tr("Customize"), std::string(core::CUSTOMIZE_PRESET_ID),
                                 tr("Customize — build sessions your way").toStdString()));
    m_model->appendRow(groupItem(tr("Prebuilt")));
    for (const core::Preset& preset : core::PRESET_OPTIONS)
        m_model->appendRow(entryItem(QString::fromStdString(preset.label), preset.id, preset.description));
    m_model->appendRow(groupItem(tr("My Presets")));
    for (const core::Preset& preset : customPresets)
        m_model->appendRow(entryItem(QString::fromStdString(preset.label), preset.id, preset.description));
    // The new items carry no selected mark yet, and clearing has reset the current index; this
    // sets both from m_selected.
    syncCurrentRow();
    if (isPopupShown())
        showPopup();  // fits the list to its new entries
}

// Gives -1 for an empty id and for one that is not in the list. The first match wins.
int PresetPicker::rowOf(const std::string& presetId) const
{
    if (presetId.empty())
        return -1;
    const QString id = QString::fromStdString(presetId);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row);
        if (!item->data(GroupLabelRole).toBool() && item->data(PresetIdRole).toString() == id)
            return row;
    }
    return -1;
}

void PresetPicker::syncCurrentRow()
{
    const int selectedRow = rowOf(m_selected);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row);
        const bool selected = row == selectedRow;
        // Written only where it differs, so unchanged rows cause no dataChanged signal and no
        // repaint.
        if (item->data(SelectedRole).toBool() != selected)
            item->setData(selected, SelectedRole);
    }
    // With an unknown id, selectedRow is -1, which clears the current index.
    if (currentIndex() != selectedRow) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(selectedRow);
    }
    update();
}

// Without a selection this is the prompt; with an id that no entry has, it is an empty text.
QString PresetPicker::shownText() const
{
    if (m_selected.empty())
        return tr("Choose a preset");
    const int row = rowOf(m_selected);
    return row < 0 ? QString() : m_model->item(row)->text();
}

bool PresetPicker::isPopupShown() const { return m_popupShown && m_view->isVisible(); }

void PresetPicker::chooseRow(int row)
{
    // Rows also come from assistive technology, so range and group labels are checked here and not
    // left to the list.
    if (row < 0 || row >= m_model->rowCount() || m_model->item(row)->data(GroupLabelRole).toBool())
        return;
    if (isPopupShown())
        hidePopup();
    // Copied before the signal goes out, since a receiver may call setPresets, which clears the
    // model and its items.
    const std::string id = m_model->item(row)->data(PresetIdRole).toString().toStdString();
    // The shown entry stays until the editor hands in the new selection.
    syncCurrentRow();
    // Choosing the present entry again closes the list but reports nothing.
    if (id == m_selected)
        return;
    Q_EMIT presetChosen(QString::fromStdString(id));
}

void PresetPicker::showPopup()
{
    // Done before the base call, so the list opens at the selected entry.
    syncCurrentRow();
    base::showPopup();
    m_popupShown = true;
    QWidget* popup = m_view->window();
    // If the list has no window of its own, the code below would move and mask the main window.
    if (popup == window())
        return;
    // The list drops below the control (Qt's own placement covers it), at least as wide as it
    // and tall enough for every entry. Its edge is ours (see eventFilter), not the style's frame.
    const int frame = 1;
    if (auto* box = qobject_cast<QFrame*>(popup))
        box->setFrameStyle(QFrame::NoFrame);
    if (QLayout* layout = popup->layout())
        layout->setContentsMargins(POPUP_PADDING + frame, POPUP_PADDING + frame, POPUP_PADDING + frame,
                                   POPUP_PADDING + frame);
    // With "Customize", four presets and two group labels this gives 5 * 32 + 2 * 28 = 216.
    int listHeight = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        listHeight += m_view->sizeHintForRow(row);
    const int chrome = 2 * (POPUP_PADDING + frame);
    // The list takes the wider of the control and its widest entry with the edge and padding on
    // both sides.
    QSize size(std::max(width(), m_view->sizeHintForColumn(0) + chrome), listHeight + chrome);
    const auto place = [this, popup](QSize wanted) {
        QPoint origin = mapToGlobal(QPoint(0, height() + POPUP_GAP));
        if (const QScreen* screen = this->screen()) {
            // Never past the screen: a long name is cut short with an ellipsis instead.
            const QRect available = screen->availableGeometry();
            // Limiting the size first also keeps the clamp below valid, as its upper bound can
            // then not fall under its lower one.
            wanted = wanted.boundedTo(available.size());
            // QRect::right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919 a
            // list 400 px wide starts at 1520 at the latest, so one wanted at 1700 moves left.
            origin.setX(std::clamp(origin.x(), available.left(), available.right() + 1 - wanted.width()));
            // Without room below, the list goes above the control. If it does not fit there
            // either, it sits on the lower edge of the screen and may cover the control.
            if (origin.y() + wanted.height() > available.bottom() + 1) {
                const QPoint above = mapToGlobal(QPoint(0, -POPUP_GAP - wanted.height()));
                origin.setY(above.y() >= available.top() ? above.y() : available.bottom() + 1 - wanted.height());
            }
        }
        popup->setGeometry(QRect(origin, wanted));
        // Rounded corners without a translucent window (no compositor needed): a mask.
        QPainterPath outline;
        outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(wanted)), POPUP_RADIUS, POPUP_RADIUS);
        // The mask has the size of the window, so it is rebuilt with every placement.
        popup->setMask(QRegion(outline.toFillPolygon().toPolygon()));
        // Applied at once, because the viewport's height is read right after the first placement.
        if (QLayout* layout = popup->layout())
            layout->activate();
    };
    place(size);
    // Whatever else the container keeps around the list (its scroll arrows' room) is added on.
    const int missing = listHeight - m_view->viewport()->height();
    // If the entries need 216 px and the viewport got 196, the list is placed again 20 px taller.
    // The screen limit applies again, and a list that still does not fit scrolls.
    if (missing > 0)
        place(size + QSize(0, missing));
    update();
}

// The Hide event may have cleared the flag during the base call already; clearing it again does no
// harm.
void PresetPicker::hidePopup()
{
    base::hidePopup();
    m_popupShown = false;
    update();
}

QSize PresetPicker::sizeHint() const { return {MAX_WIDTH, HEIGHT}; }

// Matches the text box in paintEvent: at this width exactly nothing is left for the text, only the
// chevron and three paddings.
QSize PresetPicker::minimumSizeHint() const { return {PADDING_X * 3 + CHEVRON_SIZE, HEIGHT}; }

void PresetPicker::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring does not exist until it is first shown, so the pointer is checked before use.
    const bool focused = m_ring && m_ring->isActive();
    painter.setPen(QPen(palette.color(focused ? ColorRole::Ring : ColorRole::Input), 1));
    painter.setBrush(palette.color(ColorRole::Card));
    // The line runs half a pixel inside the edge, and the radius shrinks by the same half so that
    // the outer corner keeps CONTROL_RADIUS.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CONTROL_RADIUS - 0.5, CONTROL_RADIUS - 0.5);

    const QRectF textBox(PADDING_X, 0, width() - 3 * PADDING_X - CHEVRON_SIZE, height());
    painter.setFont(font());
    painter.setPen(palette.color(isShowingPlaceholder() ? ColorRole::MutedForeground : ColorRole::CardForeground));
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(shownText(), Qt::ElideRight, textBox.width()));

    static const kit::Icon chevron(QStringLiteral("chevron-down"));
    chevron.paint(
        painter,
        QRectF(width() - PADDING_X - CHEVRON_SIZE, (height() - CHEVRON_SIZE) / 2.0, CHEVRON_SIZE, CHEVRON_SIZE),
        palette.color(ColorRole::CardForeground, 0.5));
}

void PresetPicker::keyPressEvent(QKeyEvent* event)
{
    // The base class is not called, so its own key handling does not run: Up and Down open the
    // list instead of stepping through the choices.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_F4:
        showPopup();
        event->accept();
        return;
    default:
        // Letters, Home, End and the page keys would change the choice behind the user's back.
        event->ignore();
        return;
    }
}

void PresetPicker::wheelEvent(QWheelEvent* event)
{
    // The page scrolls; the choice never changes under the wheel.
    event->ignore();
}

void PresetPicker::showFocusRing(bool shown)
{
    // Created when first needed and then kept; hiding a ring that was never shown does nothing.
    if (shown && !m_ring)
        m_ring = new kit::FocusRing(this, CONTROL_RADIUS);
    if (m_ring)
        m_ring->setActive(shown);
}

void PresetPicker::focusInEvent(QFocusEvent* event)
{
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        // A click gives focus without a ring. The flag remembers this for when focus returns from
        // the list or the window.
        m_focusVisible = false;
        break;
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
        // Back from the open list, or from the list's own window on a desktop that activates
        // it: the ring shows again if it did before.
        break;
    default:
        // Other reasons, such as the Tab key, show the ring.
        m_focusVisible = true;
        break;
    }
    showFocusRing(m_focusVisible);
    base::focusInEvent(event);
    update();
}

void PresetPicker::focusOutEvent(QFocusEvent* event)
{
    // The ring stays around the control while its list is open (the list takes the focus, in
    // more than one step).
    const QWidget* popup = m_view->window();
    // While the list's window is visible, a loss of focus counts as going to the list, whatever
    // reason the event gives.
    const bool toList = event->reason() == Qt::PopupFocusReason || (popup != window() && popup->isVisible());
    switch (toList ? Qt::PopupFocusReason : event->reason()) {
    case Qt::PopupFocusReason:
        break;
    case Qt::ActiveWindowFocusReason:
        // m_focusVisible is left alone here, so focusInEvent can bring the ring back with the
        // window.
        showFocusRing(false);  // only while the window is away
        break;
    default:
        // Focus has really moved on, so the remembered state is dropped as well.
        m_focusVisible = false;
        showFocusRing(false);
        break;
    }
    base::focusOutEvent(event);
    update();
}

bool PresetPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // The container chooses the list's current entry on release, wherever the pointer is; a
        // click on a group label (which never becomes current) must not choose the entry before it.
        const QModelIndex index = m_view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Returning true keeps the event from the container. This also covers points where there
        // is no entry.
        if (!index.isValid() || isGroupLabel(index))
            return true;
    }
    QWidget* popup = m_view->window();
    if (watched == popup && popup != window()) {
        if (event->type() == QEvent::Paint) {
            // The list's box: --popover with a 1 px --border edge.
            const style::Palette& palette = style::paletteOf(this);
            QPainter painter(popup);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillRect(popup->rect(), palette.color(style::ColorRole::Popover));
            painter.setPen(QPen(palette.color(style::ColorRole::Border), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(popup->rect()).adjusted(0.5, 0.5, -0.5, -0.5), POPUP_RADIUS - 0.5,
                                    POPUP_RADIUS - 0.5);
            // Stops the event here, so the container does not paint its own background over the
            // box.
            return true;
        }
        // The window can be hidden without hidePopup being called; the flag would then stay set
        // and the control would not repaint.
        if (event->type() == QEvent::Hide && m_popupShown) {
            m_popupShown = false;
            update();
        }
    }
    return base::eventFilter(watched, event);
}

}  // namespace budtick::views
