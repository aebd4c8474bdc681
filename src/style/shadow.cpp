#include "shadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCache>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

namespace budtick::style {
namespace {

// One pass of a running-sum box blur of radius r along a line of `count` samples `stride` apart.
void boxPass(uchar* data, int count, qsizetype stride, int r, std::vector<int>& line)
{
    line.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        line[static_cast<std::size_t>(i)] = data[i * stride];
    const int width = 2 * r + 1;
    int sum = 0;
    const auto at = [&line, count](int i) { return i < 0 || i >= count ? 0 : line[static_cast<std::size_t>(i)]; };
    for (int i = -r; i <= r; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        data[i * stride] = static_cast<uchar>((sum + width / 2) / width);
        sum += at(i + r + 1) - at(i - r);
    }
}

// The shadow of a box of this size: blurred, with the box's own area cut out; the box's top-left
// at `origin` in the picture. Shadows depend only on the size and the box's fraction of a pixel,
// so ticks and animation frames reuse them.
QImage boxShadowImage(const QSizeF& size, qreal radius, const BoxShadow& shadow, qreal ratio, qreal margin,
                      QPointF origin)
{
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6/%7/%8/%9,%10")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(shadow.dy)
                            .arg(shadow.blur)
                            .arg(shadow.spread)
                            .arg(shadow.alpha)
                            .arg(ratio)
                            .arg(origin.x())
                            .arg(origin.y());
    static QCache<QString, QImage> cache(64);
    if (const QImage* cached = cache.object(key))
        return *cached;

    const QSizeF outer = size + QSizeF(2 * margin + 1, 2 * margin + 1);
    QImage alpha((outer * ratio).toSize(), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QRectF box(origin, size);
        const qreal grow = shadow.spread;
        p.drawRoundedRect(box.translated(0, shadow.dy).adjusted(-grow, -grow, grow, grow), std::max(0.0, radius + grow),
                          std::max(0.0, radius + grow));
    }
    blurAlpha(alpha, shadow.blur / 2 * ratio);

    QImage image(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(shadow.alpha);
        // Alpha8 draws as black with its alpha.
        p.drawImage(QPoint(0, 0), alpha);
        // Nothing of the shadow under the box.
        p.setOpacity(1);
        p.scale(ratio, ratio);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(origin, size), radius, radius);
    }
    image.setDevicePixelRatio(ratio);
    cache.insert(key, new QImage(image));
    return image;
}

}  // namespace

void blurAlpha(QImage& alpha, qreal sigma)
{
    if (alpha.format() != QImage::Format_Alpha8 || sigma <= 0)
        return;
    // Three passes of a box of radius r approach a Gaussian of deviation sqrt(r (r + 1)).
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    std::vector<int> line;
    const int w = alpha.width();
    const int h = alpha.height();
    const qsizetype bpl = alpha.bytesPerLine();
    uchar* bits = alpha.bits();
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxPass(bits + y * bpl, w, 1, r, line);
        for (int x = 0; x < w; ++x)
            boxPass(bits + x, h, bpl, r, line);
    }
}

void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, std::initializer_list<BoxShadow> shadows)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const BoxShadow& shadow : shadows) {
        const qreal margin = std::ceil(std::abs(shadow.dy) + std::max(0.0, shadow.spread) + 2 * shadow.blur + 1);
        // Whole device pixels for the picture's corner, so it is copied, never resampled.
        const QPointF corner(std::floor((box.left() - margin) * ratio) / ratio,
                             std::floor((box.top() - margin) * ratio) / ratio);
        // The box's place in the picture, to an eighth of a device pixel.
        const QPointF origin = box.topLeft() - corner;
        const QPointF snapped(std::round(origin.x() * ratio * 8) / (ratio * 8),
                              std::round(origin.y() * ratio * 8) / (ratio * 8));
        painter.drawImage(corner, boxShadowImage(box.size(), radius, shadow, ratio, margin, snapped));
    }
}

QPixmap textShadow(const QString& text, const QFont& font, const QSizeF& size, qreal blur, qreal alpha, qreal ratio,
                   qreal margin)
{
    const QSizeF outer = size + QSizeF(2 * margin, 2 * margin);
    QImage glyphs((outer * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(Qt::transparent);
    glyphs.setDevicePixelRatio(ratio);
    {
        QPainter p(&glyphs);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(QPointF(margin, margin), size), Qt::AlignCenter, text);
    }
    QImage mask = glyphs.convertToFormat(QImage::Format_Alpha8);
    mask.setDevicePixelRatio(1);
    blurAlpha(mask, blur / 2 * ratio);
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.setOpacity(alpha);
        p.drawImage(QPoint(0, 0), mask);
    }
    QPixmap pixmap = QPixmap::fromImage(shadow);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace budtick::style
