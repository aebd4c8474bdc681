#pragma once

#include <initializer_list>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRectF>

class QPainter;
class QFont;

namespace budtick::style {

// One drop shadow of a rounded box, as a web page's box-shadow names it.
struct BoxShadow {
    qreal dy = 0;  // offset down, px
    qreal blur = 0;  // blur radius, px (a Gaussian of half this deviation)
    qreal spread = 0;  // grows (or, negative, shrinks) the shape before blurring
    qreal alpha = 0;  // black at this opacity
};

// Paints `shadows` of the rounded box, only OUTSIDE the box: the box itself may be translucent
// and must not show a shadow through its fill.
void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, std::initializer_list<BoxShadow> shadows);
// The same, for a box that may be far taller or wider than what is painted: only the part of the
// shadow within `visible` is made.
void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, std::initializer_list<BoxShadow> shadows,
                    const QRectF& visible);

// Blurs the alpha channel of an Alpha8 image in place: three box passes each way, close to a
// Gaussian of deviation `sigma` device pixels.
void blurAlpha(QImage& alpha, qreal sigma);

// A rounded box (device pixels) into an Alpha8 mask: each pixel keeps the larger of what it
// held and the box's coverage of it. And the same box cut out of a premultiplied picture: each
// pixel keeps the share the box leaves uncovered. Written pixel by pixel, as QPainter hands every
// antialiased fill taller than a few dozen rows to worker threads and waits for them, which costs
// a start more than the fills.
void coverRoundedRect(QImage& mask, const QRectF& box, qreal radius);
void cutRoundedRect(QImage& image, const QRectF& box, qreal radius);

// Black at `opacity` times an Alpha8 mask's coverage, premultiplied. Written pixel by pixel:
// QPainter draws an Alpha8 picture at an opacity through its general path, split across worker
// threads.
[[nodiscard]] QImage shadowFromMask(const QImage& mask, qreal opacity);

}  // namespace budtick::style
