/*
 * Lays a dimmed layer over a window with a panel in its middle, and holds Tab focus and mouse
 * presses there until it closes. open() places the panel, moves focus into it, takes a picture of
 * it and animates that picture while the real panel waits out of sight; dismiss() plays the way
 * back, then the dialog hides, emits closed() and deletes itself, so it serves once. m_progress
 * drives the dimming and the picture, and m_snapshot decides whether picture or panel is on view,
 * so placePanel() has to run whenever the snapshot is set or cleared.
 */
#include "dialog.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "icon.h"
#include "style/shadow.h"
#include "style/typography.h"
#include "themed_label.h"
#include "window_width.h"

namespace budtick::kit {
namespace {

constexpr qreal PANEL_RADIUS = style::radius::Large;
constexpr int DIALOG_HEADER_GAP = 8;

// Fill and edge of the panel; its children are the dialog's parts.
class DialogPanel final : public QWidget {
public:
    explicit DialogPanel(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dialogPanel"));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        const style::Palette& palette = style::paletteOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette.color(style::ColorRole::Border), 1));
        painter.setBrush(palette.color(style::ColorRole::Background));
        // A 1 px pen is centred on its path, so the path runs half a pixel inside the edge to
        // cover whole pixels. The radius shrinks by the same half, which keeps the outer corner at
        // PANEL_RADIUS.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PANEL_RADIUS - 0.5, PANEL_RADIUS - 0.5);
    }
};

// Assistive technology sees the dialog as a dialog (an alert for confirmations) named by its
// title and described by its description.
class AccessibleDialog final : public QAccessibleWidget {
public:
    explicit AccessibleDialog(Dialog* dialog)
        : QAccessibleWidget(dialog,
                            dialog->kind() == Dialog::Kind::Alert ? QAccessible::AlertMessage : QAccessible::Dialog)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        // Read from the labels at each query, so a title changed later is announced as it then
        // stands.
        const auto* dialog = static_cast<const Dialog*>(widget());
        if (t == QAccessible::Name)
            return dialog->titleLabel()->text();
        if (t == QAccessible::Description)
            return dialog->descriptionLabel()->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* dialogFactory(const QString& className, QObject* object)
{
    // Qt passes class names from the object's own hierarchy, so this name comes only with a
    // Dialog, and the static_cast relies on that.
    if (className == QLatin1String("budtick::kit::Dialog") && object && object->isWidgetType())
        return new AccessibleDialog(static_cast<Dialog*>(object));
    return nullptr;
}

void installAccessibleDialogs()
{
    static const bool installed = [] {
        QAccessible::installFactory(dialogFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

DialogCloseButton::DialogCloseButton(QWidget* parent)
    : base(parent)
{
    setObjectName(QStringLiteral("dialogClose"));
    setLabel(tr("Close"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
}

QSize DialogCloseButton::sizeHint() const { return {ICON_SIZE + 8, ICON_SIZE + 8}; }

qreal DialogCloseButton::outlineRadius() const { return style::radius::Small; }

void DialogCloseButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = style::paletteOf(this).color(style::ColorRole::Foreground, 0.7 + 0.3 * hoverProgress());
    static const Icon cross(QStringLiteral("x"));
    cross.paint(painter, QRectF((width() - ICON_SIZE) / 2.0, (height() - ICON_SIZE) / 2.0, ICON_SIZE, ICON_SIZE), ink);
}

// The parent is the top-level window of the widget passed in, so the layer can cover all of it.
// With a null window there is nothing to follow, and the layer keeps its own size.
Dialog::Dialog(QWidget* window, const QString& title, const QString& description, Kind kind)
    : base(window ? window->window() : nullptr)
    , m_kind(kind)
    , m_window(window ? window->window() : nullptr)
    , m_panel(new DialogPanel(this))
    , m_title(new ThemedLabel(title, TITLE_SIZE, QFont::DemiBold))
    , m_description(new ThemedLabel(description, DESCRIPTION_SIZE, QFont::Normal, style::ColorRole::MutedForeground))
    , m_content(new QVBoxLayout)
    , m_buttonRow(new QWidget)
    , m_buttons(new QBoxLayout(QBoxLayout::LeftToRight, m_buttonRow))
    , m_animation(new QVariantAnimation(this))
{
    installAccessibleDialogs();
    setObjectName(QStringLiteral("Dialog"));
    // Mouse events that the layer does not handle itself, such as releases and moves, stop here
    // instead of passing to the window.
    setAttribute(Qt::WA_NoMousePropagation);
    // Keeps Tab and clicks from choosing the layer itself. An explicit setFocus() still works, and
    // open() and focusNextPrevChild() fall back on it when no control can take focus.
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the dialog from appearing along with its parent window before open()
    // is called.
    hide();

    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_description->setObjectName(QStringLiteral("dialogDescription"));
    for (QLabel* label : {m_title, m_description}) {
        label->setWordWrap(true);
        // Plain text, so that a title containing something like <b> appears as written.
        label->setTextFormat(Qt::PlainText);
    }
    // A hidden label drops out of the layout together with the gap above it.
    if (description.isEmpty())
        m_description->hide();

    auto* header = new QVBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(DIALOG_HEADER_GAP);
    header->addWidget(m_title);
    header->addWidget(m_description);

    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(SPACING);

    m_buttonRow->setObjectName(QStringLiteral("dialogButtons"));
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(BUTTON_GAP);

    // The labels and the button row were created without a parent; joining this layout makes them
    // children of the panel, which then owns them.
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(PADDING, PADDING, PADDING, PADDING);
    column->setSpacing(SPACING);
    column->addLayout(header);
    column->addLayout(m_content);
    column->addWidget(m_buttonRow);

    // An alert has no cross, and mousePressEvent() ignores presses outside its panel, so it is
    // left by its buttons or by Escape.
    if (kind == Kind::Dialog) {
        m_closeButton = new DialogCloseButton(m_panel);
        connect(m_closeButton, &QAbstractButton::clicked, this, &Dialog::dismiss);
    }

    m_animation->setObjectName(QStringLiteral("dialogAnimation"));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &Dialog::animationFinished);

    m_panel->installEventFilter(this);
    if (m_window)
        m_window->installEventFilter(this);
    followWindowWidth(this, [this](int width) { applyWindowWidth(width); });
}

Dialog::~Dialog() = default;

void Dialog::addButton(QAbstractButton* button)
{
    m_buttons->addWidget(button);
    // A button added now needs the size policy that fits the present window width, which was last
    // applied before the button was there.
    applyWindowWidth(m_window ? m_window->width() : width());
}

void Dialog::applyWindowWidth(int windowWidth)
{
    m_wide = windowWidth >= WIDE_WINDOW_WIDTH;
    const Qt::Alignment headerAlignment = m_wide ? Qt::AlignLeft : Qt::AlignHCenter;
    m_title->setAlignment(headerAlignment);
    m_description->setAlignment(headerAlignment);
    // Keeps the cross clear of a long title (on both sides while the title is centred).
    if (m_closeButton)
        m_title->setContentsMargins(m_wide ? 0 : CLOSE_INSET, 0, CLOSE_INSET, 0);
    // Narrow: a column of full-width buttons, the last added on top.
    m_buttons->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop);
    for (int i = 0; i < m_buttons->count(); ++i) {
        if (QWidget* button = m_buttons->itemAt(i)->widget())
            button->setSizePolicy(m_wide ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // In a wide window the row shrinks to its buttons at the right; clearing the alignment lets it
    // fill the panel's width, so the expanding buttons can too.
    if (auto* column = qobject_cast<QVBoxLayout*>(m_panel->layout()))
        column->setAlignment(m_buttonRow, m_wide ? Qt::AlignRight : Qt::Alignment());
    placePanel();
}

void Dialog::open()
{
    // A dialog that is closing cannot be opened again, since it deletes itself at the end of the
    // animation.
    if (isVisible() || m_closing)
        return;
    if (m_window)
        setGeometry(m_window->rect());
    QWidget* previous = QApplication::focusWidget();
    // Remembered only if it lies in this window and outside the dialog, so dismiss() does not send
    // focus to another window or back into the panel.
    if (previous && previous->window() == window() && !isAncestorOf(previous))
        m_previousFocus = previous;
    raise();
    // Shown before any focus work, because isTabStop() accepts visible widgets only. Activating
    // the layout then makes placePanel() measure current sizes instead of waiting for the next
    // layout event.
    show();
    m_panel->layout()->activate();
    placePanel();
    if (m_closeButton) {
        // The cross comes last in Tab order, after the dialog's own buttons.
        QWidget* last = nullptr;
        // The focus chain is a ring, so the walk ends on reaching the panel again, and the last
        // match is the final stop before the cross.
        for (QWidget* widget = m_panel->nextInFocusChain(); widget != m_panel; widget = widget->nextInFocusChain()) {
            if (widget != m_closeButton && isTabStop(widget))
                last = widget;
        }
        if (last)
            QWidget::setTabOrder(last, m_closeButton);
    }

    // The ring shows on the first control only when the dialog was reached from the keyboard.
    const auto* button = qobject_cast<const PaintedButton*>(previous);
    const Qt::FocusReason reason = button && button->isFocusVisible() ? Qt::TabFocusReason : Qt::PopupFocusReason;
    // The chosen control may be disabled (a full list); then the first one that can, or the
    // dialog itself, so that keys never reach the window beneath.
    QWidget* target = isTabStop(m_initialFocus) ? m_initialFocus.data() : firstTabStop();
    (target ? target : this)->setFocus(reason);

    // Taken after focus is set, so the picture includes a focus ring if there is one. The panel
    // already has its final size; with the snapshot set, the next call moves it out of sight.
    m_snapshot = m_panel->grab();
    placePanel();
    animate(1);
}

void Dialog::dismiss()
{
    if (m_closing)
        return;
    // Makes further calls do nothing and tells animationFinished() to end the dialog instead of
    // putting the panel back.
    m_closing = true;
    m_snapshot = m_panel->grab();
    placePanel();
    // Focus goes back with its ring only when the dialog was left from the keyboard.
    const auto* button = qobject_cast<const PaintedButton*>(QApplication::focusWidget());
    // Worked out before the focus moves, as focusWidget() would name another widget afterwards.
    // Escape counts as the keyboard whatever control had the focus.
    const bool fromKeyboard = m_closingByKey || (button && m_panel->isAncestorOf(button) && button->isFocusVisible());
    if (m_previousFocus)
        m_previousFocus->setFocus(fromKeyboard ? Qt::TabFocusReason : Qt::PopupFocusReason);
    animate(0);
}

void Dialog::animate(qreal to)
{
    // Stopping midway emits no finished(), so an opening cut short by dismiss() does not run
    // animationFinished() early.
    m_animation->stop();
    const qreal distance = std::abs(to - m_progress);
    // With no distance to cover or nothing on screen, the end comes at once; for a closing dialog,
    // closed() is then emitted before dismiss() returns.
    if (distance <= 0 || !isVisible()) {
        m_progress = to;
        animationFinished();
        return;
    }
    // The time shrinks with the distance left: dismissed at progress 0.4, the dialog fades out in
    // 0.4 of ANIMATION_MS. The floor of 1 avoids a duration of zero.
    m_animation->setDuration(std::max(1, static_cast<int>(std::round(ANIMATION_MS * distance))));
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(to);
    m_animation->start();
}

void Dialog::animationFinished()
{
    if (m_closing) {
        hide();
        Q_EMIT closed();
        // Deferred because this can run inside a signal of m_animation, a child that would be
        // destroyed along with the dialog.
        deleteLater();
        return;
    }
    // Cleared before placePanel(), which brings the real panel back only when there is no
    // snapshot.
    m_snapshot = QPixmap();
    placePanel();
    update();
}

void Dialog::placePanel()
{
    const int available = width() - 2 * WINDOW_MARGIN;
    // A narrow window gives the panel all the width between the margins, a wide one caps it at
    // MAX_PANEL_WIDTH. A layer narrower than two margins would give a negative width, so that
    // becomes 0.
    const int panelWidth = std::max(0, m_wide ? std::min(MAX_PANEL_WIDTH, available) : available);
    QLayout* column = m_panel->layout();
    // Wrapped labels grow taller as the panel gets narrower, so the width has to be settled first.
    // The height is then capped to stay within the window's margins.
    int panelHeight =
        column->hasHeightForWidth() ? column->totalHeightForWidth(panelWidth) : column->totalSizeHint().height();
    panelHeight = std::min(panelHeight, std::max(0, height() - 2 * WINDOW_MARGIN));
    // This is where the panel appears, even while the widget itself is elsewhere; painting and the
    // outside-press test both use it. For x 100 and width 300, right() is 399 and the shift below
    // is -463, so the waiting panel ends at -64.
    m_panelRect = QRect((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);
    // While the snapshot stands in for it, the panel sits outside the layer: out of sight, yet
    // still shown, so it keeps keyboard focus.
    m_panel->setGeometry(m_snapshot.isNull() ? m_panelRect : m_panelRect.translated(-m_panelRect.right() - 64, 0));
    if (m_closeButton) {
        const QSize size = m_closeButton->sizeHint();
        // The button is 8 px larger than its cross, so the offset is 4; taking it off puts the
        // cross itself, not the button's edge, CLOSE_INSET from the panel's corner.
        const int offset = (size.width() - DialogCloseButton::ICON_SIZE) / 2;
        m_closeButton->setGeometry(panelWidth - CLOSE_INSET - DialogCloseButton::ICON_SIZE - offset,
                                   CLOSE_INSET - offset, size.width(), size.height());
        m_closeButton->raise();
    }
    update();
}

void Dialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Painted before the scaling and opacity are set, so the dimming covers the whole layer and
    // follows m_progress alone.
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(DIM_OPACITY * m_progress)));

    const QRectF box(m_panelRect);
    if (!m_snapshot.isNull()) {
        const qreal scale = START_SCALE + (1 - START_SCALE) * m_progress;
        // Moving the origin to the box's centre and back makes the picture grow from its middle
        // instead of from the layer's corner. The shadow is painted under the same transform and
        // opacity, so it stays with the picture.
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
        painter.setOpacity(std::clamp(m_progress, 0.0, 1.0));
    }
    // A large, soft shadow under the panel.
    style::paintBoxShadow(painter, box, PANEL_RADIUS, {{10, 15, -3, 0.1}, {4, 6, -4, 0.1}});
    // Without a snapshot the real panel, as a child widget, paints itself over this shadow.
    if (!m_snapshot.isNull())
        painter.drawPixmap(box.topLeft(), m_snapshot);
}

void Dialog::mousePressEvent(QMouseEvent* event)
{
    // Presses on blank parts of the panel arrive here too; they are swallowed without closing
    // anything.
    event->accept();
    if (m_kind == Kind::Dialog && !m_panelRect.contains(event->position().toPoint()))
        dismiss();
}

void Dialog::keyPressEvent(QKeyEvent* event)
{
    // Keys the panel's controls leave stop here: nothing beneath the dialog takes them.
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        // Set before dismiss(), which reads it to decide whether focus returns with its ring.
        m_closingByKey = true;
        dismiss();
    }
}

bool Dialog::isTabStop(const QWidget* widget) const
{
    // Null is allowed, as focusWidget() may return it. A widget with a focus proxy is left out
    // because focus given to it would land on another widget.
    return widget && m_panel->isAncestorOf(widget) && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

QWidget* Dialog::firstTabStop() const
{
    QWidget* widget = m_panel;
    // The chain also runs through the rest of the window; isTabStop() rejects those widgets, and
    // the panel itself when the walk comes back to it.
    do {
        widget = widget->nextInFocusChain();
        if (isTabStop(widget))
            return widget;
    } while (widget != m_panel);
    return nullptr;
}

bool Dialog::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go round the panel's controls only.
    QWidget* start = QApplication::focusWidget();
    // With focus on the layer or outside the panel, the search starts at the panel: Tab then finds
    // the first control and Shift+Tab the last.
    if (!start || !m_panel->isAncestorOf(start))
        start = m_panel;
    QWidget* widget = start;
    // The starting widget is tested last, so a sole control simply gets the focus again.
    do {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (isTabStop(widget)) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (widget != start);
    // Nothing in the panel takes focus (any more): the dialog keeps it.
    if (!isTabStop(QApplication::focusWidget()))
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // True even when nothing was found, so Qt treats the key as handled and does not move the
    // focus itself.
    return true;
}

bool Dialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        // No layout manages the layer, so it has to copy the window's size by hand and then centre
        // the panel again.
        setGeometry(m_window->rect());
        placePanel();
    } else if (watched == m_panel && event->type() == QEvent::LayoutRequest) {
        placePanel();
    }
    return base::eventFilter(watched, event);
}

}  // namespace budtick::kit
