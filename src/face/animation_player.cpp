#include "face/animation_player.h"

#include <algorithm>

#include <QPainter>

namespace budtick::face {

void drawFrame(QPainter& painter, const QRectF& target, const QImage& frame, const QRectF& clip)
{
    if (frame.isNull())
        return;
    const qreal ratio = frame.devicePixelRatio();
    const QRectF ink(target.topLeft() + QPointF(frame.offset()) / ratio, QSizeF(frame.size()) / ratio);
    const QRectF drawn = clip.isEmpty() ? ink : ink.intersected(clip);
    if (drawn.isEmpty())
        return;
    painter.drawImage(drawn, frame, QRectF((drawn.topLeft() - ink.topLeft()) * ratio, drawn.size() * ratio));
}

QImage wholeFrame(const QImage& frame, QSize pixels)
{
    QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    if (frame.isNull())
        return whole;
    const QImage part = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect placed = QRect(frame.offset(), frame.size()).intersected(whole.rect());
    for (int y = placed.top(); y <= placed.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(part.constScanLine(y - frame.offset().y()));
        std::copy_n(from + (placed.left() - frame.offset().x()), placed.width(),
                    reinterpret_cast<QRgb*>(whole.scanLine(y)) + placed.left());
    }
    whole.setDevicePixelRatio(frame.devicePixelRatio());
    return whole;
}

}  // namespace budtick::face
