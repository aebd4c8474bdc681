/*
 * Draws the dial's ticks as short radial lines, scaling a 200-unit square onto the given rectangle
 * and turning the painter about its centre for each tick.
 */
#include "timer_ticks.h"

#include <QPainter>
#include <QPen>

#include "style/palette.h"

namespace budtick::face {

void TimerTicks::paint(QPainter& painter, const QRectF& innerSquare, const style::Palette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(innerSquare.topLeft());
    painter.scale(innerSquare.width() / 200.0, innerSquare.height() / 200.0);
    QPen pen(palette.color(style::ColorRole::MutedForeground, 0.6));
    pen.setCapStyle(Qt::FlatCap);
    for (int tick = 0; tick < TICK_COUNT; ++tick) {
        painter.save();
        painter.translate(100, 100);
        painter.rotate(DEGREES_PER_TICK * tick);  // clockwise from the top
        pen.setWidthF(isWide(tick) ? 2.0 : 1.0);
        painter.setPen(pen);
        // Radius 96 in to 92: tick 6, turned 90 degrees, runs from (196, 100) to (192, 100).
        painter.drawLine(QPointF(0, -96), QPointF(0, -92));
        painter.restore();
    }
    painter.restore();
}

}  // namespace budtick::face
