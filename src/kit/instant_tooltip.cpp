/*
 * Shows a small label beside a control the moment the pointer or keyboard focus reaches it. Text
 * and key hint are stored as dynamic properties on the control; a shared event filter reads them
 * and hands them to the window's single InstantTooltip, a child widget created when first needed.
 * That widget keeps the current anchor, places itself above or below it, and paints label and
 * arrow. The hint must be set before showFor(), which measures both strings.
 */
#include "instant_tooltip.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "style/palette.h"
#include "style/typography.h"

namespace budtick::kit {
namespace {

constexpr const char* TOOLTIP_PROPERTY = "budtickInstantTooltip";
constexpr const char* HINT_PROPERTY = "budtickShortcutHint";
constexpr qreal RADIUS = style::radius::Small;

// One filter serves every control that has a tooltip; the text rides on the control itself.
class TooltipTrigger final : public QObject {
public:
    using base = QObject;
    using base::base;

    static TooltipTrigger* instance()
    {
        // The filter is a child of the application object and dies with it; the QPointer then
        // turns null, so a later application object gets a new filter instead of a dangling one.
        static QPointer<TooltipTrigger> trigger;
        if (!trigger)
            trigger = new TooltipTrigger(QCoreApplication::instance());
        return trigger;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control)
            return base::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::Enter:
            open(control);
            break;
        case QEvent::FocusIn:
            // Focus from a click, a closing popup or a returning window opens nothing; Tab,
            // Backtab and the other reasons do.
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::MouseFocusReason:
            case Qt::PopupFocusReason:
            case Qt::ActiveWindowFocusReason:
                break;
            default:
                open(control);
                break;
            }
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                close(control);
            break;
        case QEvent::Leave:
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Hide:
            close(control);
            break;
        case QEvent::EnabledChange:
            if (!control->isEnabled())
                close(control);
            break;
        default:
            break;
        }
        return base::eventFilter(watched, event);
    }

private:
    static void open(QWidget* control)
    {
        const QString text = instantTooltip(control);
        if (text.isEmpty() || !control->isEnabled() || !control->isVisible())
            return;
        if (InstantTooltip* tooltip = InstantTooltip::of(control)) {
            // The hint goes first, since showFor() sizes the label from text and hint together. It
            // is set even when empty, which clears the keys left by the previous control.
            tooltip->setHint(shortcutHint(control));
            tooltip->showFor(control, text);
        }
    }

    static void close(QWidget* control)
    {
        if (InstantTooltip* tooltip = InstantTooltip::find(control))
            tooltip->hideFor(control);
    }
};

}  // namespace

void setInstantTooltip(QWidget* control, const QString& text)
{
    if (!control)
        return;
    // An invalid QVariant removes the dynamic property, so instantTooltip() reads back an empty
    // string.
    control->setProperty(TOOLTIP_PROPERTY, text.isEmpty() ? QVariant() : QVariant(text));
    TooltipTrigger* trigger = TooltipTrigger::instance();
    control->removeEventFilter(trigger);
    if (!text.isEmpty()) {
        control->installEventFilter(trigger);
        control->setAccessibleName(text);
    }
    if (InstantTooltip* tooltip = InstantTooltip::find(control); tooltip && tooltip->anchor() == control) {
        if (text.isEmpty())
            tooltip->hideFor(control);
        else
            tooltip->showFor(control, text);
    }
}

QString instantTooltip(const QWidget* control)
{
    return control ? control->property(TOOLTIP_PROPERTY).toString() : QString();
}

void setShortcutHint(QWidget* control, const QString& keys)
{
    if (!control || shortcutHint(control) == keys)
        return;
    control->setProperty(HINT_PROPERTY, keys.isEmpty() ? QVariant() : QVariant(keys));
    if (InstantTooltip* tooltip = InstantTooltip::find(control); tooltip && tooltip->anchor() == control) {
        tooltip->setHint(keys);
        tooltip->showFor(control, tooltip->text());
    }
}

QString shortcutHint(const QWidget* control)
{
    return control ? control->property(HINT_PROPERTY).toString() : QString();
}

InstantTooltip* InstantTooltip::find(const QWidget* widget)
{
    QWidget* window = widget ? widget->window() : nullptr;
    // Only direct children are searched: a dialog owned by this window may hold a tooltip of its
    // own, which must not be taken for this one's.
    return window ? window->findChild<InstantTooltip*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

InstantTooltip* InstantTooltip::of(QWidget* widget)
{
    if (InstantTooltip* existing = find(widget))
        return existing;
    QWidget* window = widget ? widget->window() : nullptr;
    // A control that is its own window has nowhere to draw a label over.
    if (!window || window == widget)
        return nullptr;
    return new InstantTooltip(window);
}

InstantTooltip::InstantTooltip(QWidget* window)
    : base(window)
{
    setObjectName(QStringLiteral("instantTooltip"));
    // Without this the label could take the pointer from a control beneath it, and the resulting
    // Leave event would hide it again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFont(style::baseFont(FONT_SIZE));
    hide();
    window->installEventFilter(this);
}

void InstantTooltip::showFor(QWidget* control, const QString& text) { showFor(control, text, QRect()); }

void InstantTooltip::showFor(QWidget* control, const QString& text, const QRect& area)
{
    // The former anchor must be let go, or its destruction would hide a label that now belongs to
    // another control.
    if (m_anchor && m_anchor != control)
        disconnect(m_anchor, nullptr, this, nullptr);
    // Connecting only on a change of anchor keeps repeated calls from piling up connections.
    if (m_anchor != control && control)
        connect(control, &QObject::destroyed, this, &QWidget::hide);
    m_anchor = control;
    m_area = area;
    m_text = text;
    // Placing needs the three fields above. The update() below covers a new text of equal size,
    // where an unchanged geometry causes no repaint.
    place();
    raise();
    show();
    update();
}

void InstantTooltip::setHint(const QString& keys) { m_hint = keys; }

void InstantTooltip::hideFor(const QWidget* control)
{
    // A control that lost the label to another cannot hide it: if focus leaves button A while the
    // pointer has opened the tooltip of button B, B's stays.
    if (control == m_anchor)
        hide();
}

QSize InstantTooltip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal textWidth = metrics.horizontalAdvance(m_text);
    if (!m_hint.isEmpty())
        textWidth += HINT_GAP + metrics.horizontalAdvance(m_hint);
    // The line is at least 12 * 4 / 3 = 16 px high, so the whole widget is at least 16 + 12 + 5 =
    // 33 px. A text 40.3 px wide with keys of 7.2 px gives 55.5, rounded up to 56, plus 24 of
    // padding: 80 px.
    const qreal lineHeight = std::max<qreal>(metrics.height(), FONT_SIZE * 4 / 3);
    return {qCeil(textWidth) + 2 * PADDING_X, qCeil(lineHeight) + 2 * PADDING_Y + ARROW_HEIGHT};
}

void InstantTooltip::place()
{
    QWidget* window = parentWidget();
    if (!m_anchor || !window)
        return;
    const QSize size = sizeHint();
    const QRect area = m_area.isNull() ? m_anchor->rect() : m_area;
    const QRect target(m_anchor->mapTo(window, area.topLeft()), area.size());
    // The max() keeps the upper bound from falling below MARGIN in a narrow window, which
    // std::clamp does not allow. For an 80 px label in a 400 px window the bound is 316; a 28 px
    // control at x = 350 asks for 364 - 40 = 324 and gets 316.
    const int maxX = std::max(MARGIN, window->width() - size.width() - MARGIN);
    const int x = std::clamp(target.center().x() + 1 - size.width() / 2, MARGIN, maxX);
    int y = target.top() - GAP - size.height();
    // Above wins when it fits, and also when neither side does. With a 33 px label, a 28 px high
    // control at top 10 gives y = -24; below needs 37 + 1 + 33 = 71 px, so a 300 px window puts
    // the label at y = 39.
    m_above = y >= MARGIN || target.bottom() + GAP + size.height() > window->height();
    if (!m_above)
        y = target.bottom() + 1 + GAP;
    setGeometry(x, y, size.width(), size.height());
    // The arrow keeps pointing at the control's centre even when the label is held inside the window.
    const qreal centre = target.left() + target.width() / 2.0 - x;
    // The limits keep the arrow's base off the rounded corners.
    m_arrowX = std::clamp(centre, RADIUS + ARROW_WIDTH / 2.0, size.width() - RADIUS - ARROW_WIDTH / 2.0);
}

bool InstantTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && isVisible()
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    return base::eventFilter(watched, event);
}

void InstantTooltip::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF label = m_above ? QRectF(0, 0, width(), height() - ARROW_HEIGHT)
                                 : QRectF(0, ARROW_HEIGHT, width(), height() - ARROW_HEIGHT);
    QPainterPath shape;
    shape.addRoundedRect(label, RADIUS, RADIUS);
    // The arrow overlaps the label by a pixel so the two fill as one shape.
    const qreal half = ARROW_WIDTH / 2.0;
    const qreal root = m_above ? label.bottom() - 1 : label.top() + 1;
    const qreal tip = m_above ? label.bottom() + ARROW_HEIGHT : label.top() - ARROW_HEIGHT;
    const qreal blunt = m_above ? -1.2 : 1.2;  // the tip is rounded off this far
    QPainterPath arrow;
    arrow.moveTo(m_arrowX - half, root);
    // For a 33 px widget above its control, root is 27 and tip 33; the sides stop at 31.8 and the
    // curve between them, pulled towards 33, peaks at 32.4.
    arrow.lineTo(m_arrowX - std::abs(blunt), tip + blunt);
    arrow.quadTo(m_arrowX, tip, m_arrowX + std::abs(blunt), tip + blunt);
    arrow.lineTo(m_arrowX + half, root);
    arrow.closeSubpath();
    // The union matters: under the default odd-even rule, two overlapping subpaths in one path
    // would leave the overlap unfilled.
    painter.fillPath(shape.united(arrow), palette.color(style::ColorRole::Foreground));

    painter.setPen(palette.color(style::ColorRole::Background));
    painter.setFont(font());
    const QRectF line = label.adjusted(PADDING_X, 0, -PADDING_X, 0);
    if (m_hint.isEmpty()) {
        painter.drawText(label, Qt::AlignCenter, m_text);
        return;
    }
    // Both strings share one line from opposite ends; the HINT_GAP that sizeHint() added keeps
    // them apart.
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_text);
    painter.setPen(palette.color(style::ColorRole::Background, 0.6));
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, m_hint);
}

void InstantTooltip::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    base::changeEvent(event);
}

}  // namespace budtick::kit
