/*
 * Gives a vertical scroll bar its own look and mouse handling: a single rounded thumb, with no
 * arrows or drawn track. thumbRect() turns the range, page step and slider position into geometry
 * that painting and hit testing share; dragging applies the reverse mapping through
 * setSliderPosition(). A negative m_grab means that no drag is going on.
 */
#include "scroll_bar.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "style/palette.h"

namespace budtick::kit {

ScrollBar::ScrollBar(QWidget* parent)
    : base(Qt::Vertical, parent)
{
    // The area around the thumb is left unpainted, so Qt must fill the background first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

QSize ScrollBar::sizeHint() const { return {WIDTH, 4 * MIN_THUMB}; }

// Leaves a track exactly MIN_THUMB high, the least that the clamp in thumbRect() can take.
QSize ScrollBar::minimumSizeHint() const { return {WIDTH, MIN_THUMB + 2 * INSET}; }

QRectF ScrollBar::trackRect() const { return QRectF(rect()).adjusted(INSET, INSET, -INSET, -INSET); }

QRectF ScrollBar::thumbRect() const
{
    const QRectF track = trackRect();
    const qreal range = maximum() - minimum();
    // The thumb's share of the track equals the page's share of the content: with a 300 px track,
    // range 200 and page step 100 it is 300 * 100 / 300 = 100 px, unless MIN_THUMB is more.
    // Position 50 then puts it 200 * 50 / 200 = 50 px down.
    const qreal length = range > 0
        ? std::clamp(track.height() * pageStep() / (range + pageStep()), qreal(MIN_THUMB), track.height())
        : track.height();
    const qreal fraction = range > 0 ? (sliderPosition() - minimum()) / range : 0;
    return {track.left(), track.top() + (track.height() - length) * fraction, track.width(), length};
}

void ScrollBar::paintEvent(QPaintEvent* /*event*/)
{
    if (maximum() <= minimum())
        return;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool active = m_hovered || isSliderDown();
    painter.setBrush(active ? palette.color(style::ColorRole::MutedForeground, 0.6)
                            : palette.color(style::ColorRole::Border));
    const QRectF thumb = thumbRect();
    const qreal radius = thumb.width() / 2;
    painter.drawRoundedRect(thumb, radius, radius);
}

void ScrollBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) {
        event->ignore();
        return;
    }
    event->accept();
    const QRectF thumb = thumbRect();
    const qreal y = event->position().y();
    if (y >= thumb.top() && y <= thumb.bottom()) {
        // Remembers where on the thumb it was caught, so it does not jump under the pointer.
        m_grab = y - thumb.top();
        setSliderDown(true);
        update();
        return;
    }
    triggerAction(y < thumb.top() ? SliderPageStepSub : SliderPageStepAdd);
}

void ScrollBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_grab < 0) {
        event->ignore();
        return;
    }
    event->accept();
    const QRectF track = trackRect();
    const qreal travel = track.height() - thumbRect().height();
    // A thumb as long as the track has nowhere to go, and the division below would be by zero.
    if (travel <= 0)
        return;
    const qreal fraction = std::clamp((event->position().y() - m_grab - track.top()) / travel, 0.0, 1.0);
    setSliderPosition(minimum() + static_cast<int>(std::lround(fraction * (maximum() - minimum()))));
}

void ScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_grab < 0) {
        event->ignore();
        return;
    }
    event->accept();
    m_grab = -1;
    setSliderDown(false);
    update();
}

void ScrollBar::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    base::enterEvent(event);
}

void ScrollBar::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    base::leaveEvent(event);
}

void ScrollBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    base::changeEvent(event);
}

}  // namespace budtick::kit
