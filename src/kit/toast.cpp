/*
 * Paints one toast card and runs its life: waiting, moving, and leaving. Every change of place,
 * scale or opacity goes through apply(), which sets the widget's geometry, the action button and
 * the visibility; moveTo() either calls it once or lets m_motion call it for each step. The
 * lifetime timer only reports expired, and it is leave() that fades the card out, emits left and
 * schedules the deletion. From leave() onwards m_leaving blocks expiry, resuming and the action.
 */
#include "toast.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QtMath>

#include "style/palette.h"
#include "style/typography.h"

namespace budtick::kit {
namespace {

// The shadow is not a theme colour: like a web page's rgba(0, 0, 0, 0.1) it darkens whatever is
// behind the card, in light and dark themes alike.
constexpr int TOAST_SHADOW_BLUR = 12;
constexpr qreal SHADOW_OFFSET_Y = 4;
constexpr qreal TOAST_SHADOW_ALPHA = 0.1;
constexpr qreal LINE_HEIGHT = 1.5;  // of the text's size
constexpr qreal ACTION_HOVER_OPACITY = 0.9;

qreal lerp(qreal from, qreal to, qreal t) { return from + (to - from) * t; }

Toast::Placement interpolate(const Toast::Placement& from, const Toast::Placement& to, qreal t)
{
    return {QRectF(lerp(from.card.x(), to.card.x(), t), lerp(from.card.y(), to.card.y(), t),
                   lerp(from.card.width(), to.card.width(), t), lerp(from.card.height(), to.card.height(), t)),
            lerp(from.scale, to.scale, t), lerp(from.opacity, to.opacity, t),
            lerp(from.contentOpacity, to.contentOpacity, t)};
}

// The centre stays put: a 100 × 40 rectangle at 0.9 becomes 90 × 36, moved in by 5 and down by 2.
QRectF scaledAboutCentre(const QRectF& rect, qreal scale)
{
    const QSizeF size = rect.size() * scale;
    return {rect.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QFont toastFont() { return style::baseFont(Toast::FONT_SIZE, QFont::Medium); }

}  // namespace

// An empty name means no icon, and the layout then gives the text the icon's column as well. The
// last return covers a value outside the enumeration.
QString toastIconName(ToastKind kind)
{
    switch (kind) {
    case ToastKind::Plain:
        return {};
    case ToastKind::Success:
        return QStringLiteral("circle-check");
    case ToastKind::Info:
        return QStringLiteral("circle-info");
    case ToastKind::Warning:
        return QStringLiteral("triangle-alert");
    case ToastKind::Error:
        return QStringLiteral("octagon-x");
    case ToastKind::Loading:
        return QStringLiteral("loader");
    }
    return {};
}

ToastActionButton::ToastActionButton(const QString& label, QWidget* parent)
    : base(parent)
{
    setObjectName(QStringLiteral("toastAction"));
    setText(label);
    setLabel(label);
    setFont(style::baseFont(FONT_SIZE, QFont::Medium));
    // The width is measured from the text in the button's font, so both have to be set before
    // this.
    resize(sizeHint());
}

void ToastActionButton::setOpacity(qreal opacity)
{
    // Toast::apply() calls this at every step of a motion; an unchanged opacity costs no repaint.
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

QSize ToastActionButton::sizeHint() const
{
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(text())) + 2 * PADDING, HEIGHT};
}

void ToastActionButton::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity * (isEnabled() ? 1.0 : DISABLED_OPACITY));
    painter.setPen(Qt::NoPen);
    // At full hover the fill is 0.9 opaque, halfway there 0.95. The card's two colours are swapped
    // here: its text colour fills the button and its background colour writes the label.
    const qreal fill = 1.0 - (1.0 - ACTION_HOVER_OPACITY) * hoverProgress();
    painter.setBrush(palette.color(style::ColorRole::PopoverForeground, fill));
    painter.drawRoundedRect(QRectF(rect()), RADIUS, RADIUS);
    painter.setPen(palette.color(style::ColorRole::Popover));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

namespace {

// Assistive technology sees a toast as an alert carrying its text, as screen readers expect
// of a passing message.
class AccessibleToast final : public QAccessibleWidget {
public:
    explicit AccessibleToast(QWidget* toast)
        : QAccessibleWidget(toast, QAccessible::AlertMessage)
    {
    }
};

QAccessibleInterface* toastFactory(const QString& className, QObject* object)
{
    // The class name is matched with its namespaces, so renaming either means changing this
    // string. The widget check makes the cast below valid, and a null result leaves the object to
    // other factories.
    if (className == QLatin1String("budtick::kit::Toast") && object && object->isWidgetType())
        return new AccessibleToast(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

// The toast is built hidden and shows itself once apply() gets a placement with some opacity. Its
// lifetime already counts from here, not from enter().
Toast::Toast(int id, const QString& text, ToastKind kind, int lifetimeMs, std::optional<ToastAction> action,
             QWidget* parent)
    : base(parent)
    , m_id(id)
    , m_text(text)
    , m_kind(kind)
    , m_lifetime(lifetimeMs)
    , m_action(std::move(action))
    , m_icon(toastIconName(kind))
    , m_timer(new QTimer(this))
    , m_motion(new QVariantAnimation(this))
    , m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(toastFont());
    // A static's initialiser runs once, so the factory is installed with the first toast and not
    // again for later ones.
    static const bool accessible = [] {
        QAccessible::installFactory(toastFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setAccessibleName(text);
    // An explicit hide keeps the toast from appearing together with its parent before it has a
    // placement.
    hide();

    if (m_action) {
        m_actionButton = new ToastActionButton(m_action->label, this);
        connect(m_actionButton, &QAbstractButton::clicked, this, &Toast::triggerAction);
    }

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Toast::expire);
    // With a lifetime of zero or less the timer never starts, so the toast does not expire by
    // itself.
    if (m_lifetime > 0)
        m_timer->start(m_lifetime);

    m_motion->setObjectName(QStringLiteral("motion"));
    m_motion->setDuration(MOTION_MS);
    m_motion->setEasingCurve(QEasingCurve::OutCubic);
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    connect(m_motion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { apply(interpolate(m_from, m_target, value.toReal())); });
    // Stopping the motion midway, as moveTo() does, does not emit finished, so a new target cannot
    // end a leaving toast early. deleteLater() lets the handlers of left and the animation's own
    // code return first.
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        apply(m_target);
        if (m_leaving) {
            Q_EMIT left(m_id);
            deleteLater();
        }
    });

    m_spin->setObjectName(QStringLiteral("spin"));
    m_spin->setDuration(SPIN_MS);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    // Loops until hideEvent() stops it; 360 and 0 degrees look the same, so the turn has no
    // visible seam.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_spinAngle = value.toReal();
        update();
    });
}

// Gives the height the card needs at this width: the tallest of the wrapped text, one line of
// text, the icon and the action button, plus the padding above and below. Only the width of
// contentRect() matters here, so the card passed to it has no height.
int Toast::cardHeight(int cardWidth) const
{
    const QRectF content = contentRect(QRectF(0, 0, cardWidth, 0));
    const QFontMetricsF metrics(font());
    // The huge height leaves the wrapped text room to grow, and the minimum width of 1 covers a
    // card too narrow for its icon and button.
    const QRectF text =
        metrics.boundingRect(QRectF(0, 0, std::max<qreal>(content.width(), 1), 1e6), Qt::TextWordWrap, m_text);
    qreal height = std::max(text.height(), FONT_SIZE * LINE_HEIGHT);
    if (!m_icon.name().isEmpty())
        height = std::max<qreal>(height, ICON_SIZE);
    if (m_actionButton)
        height = std::max<qreal>(height, ToastActionButton::HEIGHT);
    return qCeil(height) + 2 * PADDING;
}

// Used for measuring in cardHeight() and for drawing in paintEvent(), so that text wraps alike in
// both for the same card width.
QRectF Toast::contentRect(const QRectF& card) const
{
    // The text's column: after the icon, before the action.
    qreal left = card.left() + PADDING;
    if (!m_icon.name().isEmpty())
        left += ICON_SIZE + ICON_GAP;
    qreal right = card.right() - PADDING;
    if (m_actionButton)
        right -= m_actionButton->sizeHint().width() + ACTION_GAP;
    return QRectF(QPointF(left, card.top() + PADDING), QPointF(right, card.bottom() - PADDING));
}

void Toast::moveTo(const Placement& target, bool animated)
{
    m_target = target;
    m_motion->stop();
    if (!animated) {
        apply(target);
        return;
    }
    // A new target given midway starts from where the card stands now, not from the old start or
    // end, so the card never jumps.
    m_from = m_current;
    m_motion->start();
}

void Toast::enter(const Placement& target)
{
    Placement start = target;
    start.card.translate(0, target.card.height());
    start.opacity = 0;
    // apply() makes the start the current placement, which moveTo() then takes as its origin, so
    // the order matters. A 50 px card bound for y = 100 starts unseen at y = 150.
    apply(start);
    moveTo(target, true);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void Toast::leave(bool slide)
{
    if (m_leaving)
        return;
    // Set before anything is emitted, so a handler that calls leave() again gets no second left
    // signal.
    m_leaving = true;
    m_timer->stop();
    // Leaves resumeLifetime() nothing to restart.
    m_remaining = 0;
    if (m_actionButton)
        m_actionButton->setEnabled(false);
    // A hidden toast has nothing to fade, so it reports and goes at once.
    if (!isVisible()) {
        Q_EMIT left(m_id);
        deleteLater();
        return;
    }
    Placement target = m_current;
    // With slide the card sinks by its own height as it fades; without it the card fades in place.
    if (slide)
        target.card.translate(0, target.card.height());
    target.opacity = 0;
    moveTo(target, true);
}

bool Toast::isAnimating() const { return m_motion->state() == QAbstractAnimation::Running; }

void Toast::pauseLifetime()
{
    if (!m_timer->isActive())
        return;
    // Zero in m_remaining means nothing is paused, so a timer already due is kept as 1 ms and can
    // still be resumed. A 4000 ms toast paused after 1500 ms keeps 2500.
    m_remaining = std::max(1, m_timer->remainingTime());
    m_timer->stop();
}

void Toast::resumeLifetime()
{
    if (m_remaining <= 0 || m_leaving)
        return;
    m_timer->start(m_remaining);
    m_remaining = 0;
}

void Toast::expire()
{
    if (m_leaving)
        return;
    m_timer->stop();
    Q_EMIT expired(m_id);
}

void Toast::triggerAction()
{
    if (!m_action || m_leaving || !isActionEnabled())
        return;
    // The callback is copied first because a handler of actionTriggered may delete the toast;
    // after the signal only this copy is used.
    const std::function<void()> onClick = m_action->onClick;
    Q_EMIT actionTriggered(m_id);
    if (onClick)
        onClick();
}

void Toast::setActionEnabled(bool enabled)
{
    if (m_actionButton && !m_leaving)
        m_actionButton->setEnabled(enabled);
}

bool Toast::isActionEnabled() const { return m_actionButton && m_actionButton->isEnabled(); }

void Toast::apply(const Placement& placement)
{
    m_current = placement;
    const QRectF visual = scaledAboutCentre(placement.card, placement.scale);
    // The scaled card is rounded outwards to whole pixels, then widened by the margins so the
    // shadow has room inside the widget.
    const QRect geometry = visual.toAlignedRect().marginsAdded(SHADOW_MARGINS);
    // The card is kept unscaled and with its fraction of a pixel: placed at x = 10.4 at full
    // scale, it lies 0.4 px beyond the left margin. paintEvent() applies the scale itself.
    m_cardInWidget = placement.card.translated(-geometry.topLeft());
    setGeometry(geometry);

    if (m_actionButton) {
        const QSize size = m_actionButton->sizeHint();
        // The button is a child widget, which the painter's scaling does not reach, so its place
        // is worked out from the scaled card. Its own size stays the same.
        const QRectF card = scaledAboutCentre(m_cardInWidget, placement.scale);
        m_actionButton->setGeometry(qRound(card.right() - PADDING * placement.scale - size.width()),
                                    qRound(card.center().y() - size.height() / 2.0), size.width(), size.height());
        m_actionButton->setOpacity(placement.opacity * placement.contentOpacity);
        // Cards stacked behind show no content, and their buttons cannot be pressed.
        m_actionButton->setVisible(placement.contentOpacity > 0.01);
    }
    // Crossing this threshold also triggers showEvent() or hideEvent(), which start and stop the
    // spinning icon.
    setVisible(placement.opacity > 0.001);
    update();
    Q_EMIT placed();
}

void Toast::paintShadow(QPainter& painter, const QRectF& card) const
{
    // Rings of faint black that grow outwards add up to a soft edge.
    const qreal layerAlpha = 1.0 - std::pow(1.0 - TOAST_SHADOW_ALPHA, 1.0 / TOAST_SHADOW_BLUR);
    const qreal radius = style::radius::Large;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(layerAlpha)));
    for (int grow = TOAST_SHADOW_BLUR; grow >= 1; --grow) {
        // The spread runs from 8 px outside the card down to 3 px inside it, so the shadow fades
        // over that band. Moved down by 4, it reaches 12 px below the card.
        const qreal spread = grow - TOAST_SHADOW_BLUR / 3.0;
        const QRectF layer = card.translated(0, SHADOW_OFFSET_Y).adjusted(-spread, -spread, spread, spread);
        const qreal r = std::max<qreal>(0, radius + spread);
        painter.drawRoundedRect(layer, r, r);
    }
}

void Toast::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(m_current.opacity);

    const QRectF card = m_cardInWidget;
    if (!qFuzzyCompare(m_current.scale, 1.0)) {
        painter.translate(card.center());
        painter.scale(m_current.scale, m_current.scale);
        painter.translate(-card.center());
    }

    // Everything under the card is hidden by it: clip the shadow to the outside.
    const qreal reach = 2 * TOAST_SHADOW_BLUR;
    QPainterPath outside;
    outside.addRect(card.adjusted(-reach, -reach, reach, reach + SHADOW_OFFSET_Y));
    QPainterPath cardShape;
    cardShape.addRoundedRect(card, style::radius::Large, style::radius::Large);
    painter.save();
    // Without the clip the shadow would show through the card while it is partly transparent. The
    // restore below lifts the clip again before the card is drawn.
    painter.setClipPath(outside.subtracted(cardShape));
    paintShadow(painter, card);
    painter.restore();

    painter.setPen(QPen(palette.color(style::ColorRole::Border), 1));
    painter.setBrush(palette.color(style::ColorRole::Popover));
    const qreal radius = style::radius::Large - 0.5;
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // Content fades with the card and also by its own factor, so a card can stay visible with
    // nothing on it.
    const qreal contentOpacity = m_current.opacity * m_current.contentOpacity;
    if (contentOpacity <= 0.001)
        return;
    painter.setOpacity(contentOpacity);
    const QColor ink = palette.color(style::ColorRole::PopoverForeground);
    if (!m_icon.name().isEmpty()) {
        const QRectF iconRect(card.left() + PADDING, std::round(card.center().y() - ICON_SIZE / 2.0), ICON_SIZE,
                              ICON_SIZE);
        // The saved state keeps the spinner's rotation from turning the text drawn after it.
        painter.save();
        if (m_kind == ToastKind::Loading) {
            painter.translate(iconRect.center());
            painter.rotate(m_spinAngle);
            painter.translate(-iconRect.center());
        }
        m_icon.paint(painter, iconRect, ink);
        painter.restore();
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(contentRect(card), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_text);
}

void Toast::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    base::changeEvent(event);
}

void Toast::showEvent(QShowEvent* event)
{
    // The spin runs only while the toast is shown, so a hidden one asks for no repaints.
    if (m_kind == ToastKind::Loading)
        m_spin->start();
    base::showEvent(event);
}

void Toast::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    base::hideEvent(event);
}

}  // namespace budtick::kit
