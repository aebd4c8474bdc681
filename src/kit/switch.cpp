/*
 * Paints an on/off switch whose look hangs on one number, m_position, from 0 (off) to 1 (on). A
 * change of the checked state, by the user or by code, emits toggled, which runs slideTo(); that
 * either jumps m_position to its end or animates it, and each step repaints. The track's colour
 * and the thumb's place are both worked out from m_position, so they change together.
 */
#include "switch.h"

#include <QPainter>
#include <QVariantAnimation>

#include "style/palette.h"

namespace budtick::kit {

Switch::Metrics Switch::metrics(Size size) { return size == Size::Small ? Metrics{24, 14, 12} : Metrics{32, 18, 16}; }

Switch::Switch(const QString& label, QWidget* parent, Size size)
    : base(parent)
    , m_metrics(metrics(size))
    , m_slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setLabel(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_slide->setObjectName(QStringLiteral("slide"));
    m_slide->setDuration(SLIDE_MS);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, &Switch::slideTo);
}

void Switch::slideTo(bool checked)
{
    const qreal target = checked ? 1.0 : 0.0;
    // Without the stop, a slide still running when the switch was hidden would go on to overwrite
    // the end position set below.
    m_slide->stop();
    // A switch that nobody sees (or one set before it is shown) jumps to its end.
    if (!isVisible()) {
        m_position = target;
        update();
        return;
    }
    // Starting from the present position keeps a reversal smooth: toggled off at 0.6, the thumb
    // goes from 0.6 back to 0 without a jump.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(target);
    m_slide->start();
}

QSize Switch::sizeHint() const { return {m_metrics.trackWidth, m_metrics.trackHeight}; }

QSize Switch::minimumSizeHint() const { return sizeHint(); }

qreal Switch::outlineRadius() const { return m_metrics.trackHeight / 2.0; }

void Switch::focusVisibleChanged() { update(); }

void Switch::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    preparePainter(painter);

    // The names are bound by position, so they must keep the order of the fields in Metrics.
    const auto [trackWidth, trackHeight, thumbSize] = m_metrics;
    const QRectF track((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const qreal radius = trackHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        blend(palette.color(style::ColorRole::Input), palette.color(style::ColorRole::Primary), m_position));
    painter.drawRoundedRect(track, radius, radius);
    if (isFocusVisible()) {
        // The focused track takes a --ring edge, inside the ring band around it.
        painter.setPen(QPen(palette.color(style::ColorRole::Ring), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }

    const qreal inset = (trackHeight - thumbSize) / 2.0;
    // The small switch has an inset of 1 and a travel of 24 - 12 - 2 = 10 px; the default one has
    // 32 - 16 - 2 = 14 px.
    const qreal travel = trackWidth - thumbSize - 2 * inset;
    const QRectF thumb(track.left() + inset + travel * m_position, track.top() + inset, thumbSize, thumbSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(style::ColorRole::Background));
    painter.drawEllipse(thumb);
}

}  // namespace budtick::kit
