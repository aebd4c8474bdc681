/*
 * Paints a horizontal slider and turns pointer positions into values. thumbRect() maps the value
 * to a place and valueAt() maps a place back, both measured from trackRect(), so a change to one
 * has to be mirrored in the other. A press marks the slider as down, moves drag it while it is
 * down, and the release ends that. Hover, keyboard focus and the down state together decide the
 * ring, so a change to any of them needs a repaint.
 */
#include "slider.h"

#include <algorithm>
#include <cmath>

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QWheelEvent>

#include "style/palette.h"

namespace budtick::kit {
namespace {

constexpr qreal SHADOW_DROP = 1;
constexpr qreal THUMB_SHADOW_BLUR = 3;
constexpr qreal THUMB_SHADOW_ALPHA = 0.18;

// A round thumb's soft shadow is a radial fade: opaque up to the edge less half the blur, clear
// at the edge plus half the blur.
void paintThumbShadow(QPainter& painter, const QRectF& thumb)
{
    // For a 16 px thumb the radius is 8 and the fade ends at 9.5, so the first colour stop lies at
    // 6.5 / 9.5, about 0.68 of the way out.
    const qreal radius = thumb.width() / 2;
    const qreal outer = radius + THUMB_SHADOW_BLUR / 2;
    const QPointF centre = thumb.center() + QPointF(0, SHADOW_DROP);
    QRadialGradient fade(centre, outer);
    fade.setColorAt((radius - THUMB_SHADOW_BLUR / 2) / outer, QColor::fromRgbF(0, 0, 0, THUMB_SHADOW_ALPHA));
    fade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawEllipse(centre, outer, outer);
}

}  // namespace

Slider::Slider(QWidget* parent)
    : base(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSingleStep(1);
    setPageStep(10);
    // isRingVisible() reads isSliderDown(), which setSliderDown() can change without a mouse
    // event, so both signals repaint too.
    connect(this, &QAbstractSlider::sliderPressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractSlider::sliderReleased, this, qOverload<>(&QWidget::update));
}

// Room for the ring around the thumb, so it is never cut off at the ends or above and below.
QSize Slider::sizeHint() const { return {200, THUMB_SIZE + 2 * RING_WIDTH}; }

QSize Slider::minimumSizeHint() const { return {THUMB_SIZE * 3 + 2 * RING_WIDTH, THUMB_SIZE + 2 * RING_WIDTH}; }

QRectF Slider::trackRect() const
{
    return {static_cast<qreal>(RING_WIDTH), (height() - TRACK_HEIGHT) / 2.0,
            std::max<qreal>(0, width() - 2 * RING_WIDTH), static_cast<qreal>(TRACK_HEIGHT)};
}

QRectF Slider::thumbRect() const
{
    const QRectF track = trackRect();
    const int span = maximum() - minimum();
    // An empty range puts the thumb at the left end instead of dividing by zero. At 200 px wide
    // the track starts at 4 and the travel is 176, so 50 in 0..100 puts the thumb's left edge at 4
    // + 88 = 92.
    const qreal fraction = span > 0 ? static_cast<qreal>(value() - minimum()) / span : 0;
    // The thumb stays within the track: its centre travels from half a thumb in at either end.
    const qreal travel = std::max<qreal>(0, track.width() - THUMB_SIZE);
    return {track.left() + travel * fraction, (height() - THUMB_SIZE) / 2.0, static_cast<qreal>(THUMB_SIZE),
            static_cast<qreal>(THUMB_SIZE)};
}

int Slider::valueAt(qreal x) const
{
    const QRectF track = trackRect();
    const qreal travel = track.width() - THUMB_SIZE;
    if (travel <= 0)
        return minimum();
    // Half a thumb is taken off because the pointer picks the thumb's centre: x = 100 at 200 px
    // wide gives 88 / 176, or 50 in 0..100. The clamp keeps drags past either end within the
    // range.
    const qreal fraction = std::clamp((x - track.left() - THUMB_SIZE / 2.0) / travel, 0.0, 1.0);
    return minimum() + static_cast<int>(std::round(fraction * (maximum() - minimum())));
}

void Slider::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);

    const QRectF track = trackRect();
    const qreal radius = TRACK_HEIGHT / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(ColorRole::Muted));
    painter.drawRoundedRect(track, radius, radius);

    const QRectF thumb = thumbRect();
    const QRectF filled(track.left(), track.top(), thumb.center().x() - track.left(), track.height());
    // At the minimum the thumb's centre is still 8 px into the track. Without this check a short
    // fill would lie under the thumb and show through it at the disabled opacity.
    if (value() > minimum()) {
        painter.setBrush(palette.color(ColorRole::Primary));
        painter.drawRoundedRect(filled, radius, radius);
    }

    // Painted before the thumb, which covers its middle and leaves only the band outside.
    if (isRingVisible() && isEnabled()) {
        painter.setBrush(palette.color(ColorRole::Ring, 0.5));
        painter.drawEllipse(thumb.adjusted(-RING_WIDTH, -RING_WIDTH, RING_WIDTH, RING_WIDTH));
    }
    paintThumbShadow(painter, thumb);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(palette.color(ColorRole::Primary), 1));
    painter.drawEllipse(thumb.adjusted(0.5, 0.5, -0.5, -0.5));
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().x()));
    // SliderMove copies the slider position into the value, so the value follows the pointer even
    // with tracking switched off.
    triggerAction(SliderMove);
    update();
}

void Slider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(valueAt(event->position().x()));
    triggerAction(SliderMove);
}

void Slider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderDown(false);
    update();
}

void Slider::wheelEvent(QWheelEvent* event) { event->ignore(); }

void Slider::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    base::enterEvent(event);
}

void Slider::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    base::leaveEvent(event);
}

void Slider::focusInEvent(QFocusEvent* event)
{
    // Only focus that came from the keyboard shows the ring; a press shows it while held anyway.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::ActiveWindowFocusReason
        && event->reason() != Qt::PopupFocusReason)
        m_focusVisible = true;
    update();
    base::focusInEvent(event);
}

void Slider::focusOutEvent(QFocusEvent* event)
{
    // Losing focus to another window or a popup keeps the flag, because focusInEvent() does not
    // set it for those reasons; clearing it here would lose the ring when focus comes back.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_focusVisible = false;
    update();
    base::focusOutEvent(event);
}

void Slider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
    base::changeEvent(event);
}

}  // namespace budtick::kit
