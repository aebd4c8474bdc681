#include "shadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCache>
#include <QPaintDevice>
#include <QPainter>

namespace budtick::style {
namespace {

// A box blur of radius r: the sum of 2r + 1 samples (those past an edge count as 0) divided by
// 2r + 1, rounded. The division is a table, as a shadow is blurred on every tick of the readout.
class BoxBlur {
public:
    explicit BoxBlur(int radius)
        : m_radius(radius)
        , m_quotient(static_cast<std::size_t>(255 * (2 * radius + 1) + 1))
    {
        const int width = 2 * radius + 1;
        for (std::size_t sum = 0; sum < m_quotient.size(); ++sum)
            m_quotient[sum] = static_cast<uchar>((static_cast<int>(sum) + width / 2) / width);
    }

    // Along a row of `count` samples.
    void row(uchar* data, int count)
    {
        m_line.assign(data, data + count);
        const uchar* in = m_line.data();
        const int r = m_radius;
        int sum = 0;
        for (int i = 0; i <= std::min(r, count - 1); ++i)
            sum += in[i];
        for (int i = 0; i < count; ++i) {
            data[i] = m_quotient[static_cast<std::size_t>(sum)];
            if (i + r + 1 < count)
                sum += in[i + r + 1];
            if (i - r >= 0)
                sum -= in[i - r];
        }
    }

    // Down the columns, a row at a time so that memory is read in order.
    void columns(uchar* bits, int width, int height, qsizetype bytesPerLine)
    {
        const auto w = static_cast<std::size_t>(width);
        m_source.resize(w * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::copy_n(bits + y * bytesPerLine, width, m_source.begin() + static_cast<std::ptrdiff_t>(y * w));
        const auto sourceRow = [&](int y) { return m_source.data() + static_cast<std::size_t>(y) * w; };
        m_sums.assign(w, 0);
        for (int y = 0; y <= std::min(m_radius, height - 1); ++y) {
            const uchar* add = sourceRow(y);
            for (std::size_t x = 0; x < w; ++x)
                m_sums[x] += add[x];
        }
        for (int y = 0; y < height; ++y) {
            uchar* out = bits + y * bytesPerLine;
            for (std::size_t x = 0; x < w; ++x)
                out[x] = m_quotient[static_cast<std::size_t>(m_sums[x])];
            if (y + m_radius + 1 < height) {
                const uchar* add = sourceRow(y + m_radius + 1);
                for (std::size_t x = 0; x < w; ++x)
                    m_sums[x] += add[x];
            }
            if (y - m_radius >= 0) {
                const uchar* drop = sourceRow(y - m_radius);
                for (std::size_t x = 0; x < w; ++x)
                    m_sums[x] -= drop[x];
            }
        }
    }

private:
    int m_radius;
    std::vector<uchar> m_quotient;
    std::vector<uchar> m_line;
    std::vector<uchar> m_source;
    std::vector<int> m_sums;
};

// Calls `cover(x, y, end, coverage)` for each run of pixels x … end − 1 of row y of a `size`
// picture that the rounded box (in device pixels) covers by the same share, 0 … 255: exact along
// the straight edges, from 8 × 8 samples where a corner's arc crosses the pixel. The radius is clamped to half the
// box's width across and to half its height down, as QPainter clamps it (a corner may then be
// a quarter of an ellipse).
template <typename Cover> void forEachCovered(QSize size, const QRectF& box, qreal radius, Cover cover)
{
    if (box.isEmpty())
        return;
    const qreal rx = std::clamp(radius, 0.0, box.width() / 2);
    const qreal ry = std::clamp(radius, 0.0, box.height() / 2);
    const bool square = rx <= 0 || ry <= 0;
    const int x0 = std::max(0, static_cast<int>(std::floor(box.left())));
    const int y0 = std::max(0, static_cast<int>(std::floor(box.top())));
    const int x1 = std::min(size.width(), static_cast<int>(std::ceil(box.right())));
    const int y1 = std::min(size.height(), static_cast<int>(std::ceil(box.bottom())));
    // The corners' centres.
    const qreal cl = box.left() + rx;
    const qreal cr = box.right() - rx;
    const qreal ct = box.top() + ry;
    const qreal cb = box.bottom() - ry;
    // Within the corner's arc, in units of its radii.
    const auto withinArc = [&](qreal dx, qreal dy) { return (dx / rx) * (dx / rx) + (dy / ry) * (dy / ry) <= 1; };
    const auto inside = [&](qreal x, qreal y) {
        if (x < box.left() || x > box.right() || y < box.top() || y > box.bottom())
            return false;
        const qreal dx = x < cl ? cl - x : (x > cr ? x - cr : 0);
        const qreal dy = y < ct ? ct - y : (y > cb ? y - cb : 0);
        return withinArc(dx, dy);
    };
    // A share of a pixel, 0 … 1, in 255ths.
    const auto byte = [](qreal share) { return static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * 255)); };
    constexpr int SAMPLES = 8;
    for (int y = y0; y < y1; ++y) {
        const qreal oy = std::min<qreal>(y + 1, box.bottom()) - std::max<qreal>(y, box.top());
        // How far the pixel's row reaches into a corner's rows: 0 when it lies between them.
        const qreal rowInCorner = std::max(ct - y, y + 1 - cb);
        // The columns wholly inside the box and clear of its corners' columns where the row
        // meets them: one run of the row's own share.
        const int runStart = std::clamp(static_cast<int>(std::ceil(rowInCorner > 0 ? cl : box.left())), x0, x1);
        const int runEnd = std::clamp(static_cast<int>(std::floor(rowInCorner > 0 ? cr : box.right())), runStart, x1);
        const int run = byte(oy);
        if (run > 0 && runEnd > runStart)
            cover(runStart, y, runEnd, run);
        for (int x = x0; x < x1; ++x) {
            if (x == runStart && runEnd > runStart) {
                x = runEnd - 1;
                continue;
            }
            const qreal ox = std::min<qreal>(x + 1, box.right()) - std::max<qreal>(x, box.left());
            const bool nearCorner = rowInCorner > 0 && (x < cl || x + 1 > cr);
            int coverage = 0;
            if (!nearCorner || square) {
                coverage = byte(ox * oy);
            } else {
                // The pixel's nearest and farthest points from the nearer corner's centre tell
                // whether the arc crosses it at all.
                const qreal cx = x + 0.5 <= (cl + cr) / 2 ? cl : cr;
                const qreal cy = y + 0.5 <= (ct + cb) / 2 ? ct : cb;
                const qreal nx = std::clamp(cx, qreal(x), qreal(x + 1)) - cx;
                const qreal ny = std::clamp(cy, qreal(y), qreal(y + 1)) - cy;
                const qreal fx = std::max(std::abs(x - cx), std::abs(x + 1 - cx));
                const qreal fy = std::max(std::abs(y - cy), std::abs(y + 1 - cy));
                if (!withinArc(nx, ny)) {
                    coverage = 0;
                } else if (withinArc(fx, fy)) {
                    coverage = byte(ox * oy);
                } else {
                    int in = 0;
                    for (int j = 0; j < SAMPLES; ++j) {
                        for (int i = 0; i < SAMPLES; ++i)
                            in += inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES);
                    }
                    coverage = (in * 255 + SAMPLES * SAMPLES / 2) / (SAMPLES * SAMPLES);
                }
            }
            if (coverage > 0)
                cover(x, y, x + 1, coverage);
        }
    }
}

// A shadow as it is kept: the parts of its picture that are not transparent, each with its place
// in the picture, in device pixels. The box's own area is cut out of a shadow, and a picture
// several times the size of what it shows would stay in the cache.
struct ShadowPicture {
    struct Piece {
        QImage image;
        QPoint offset;
    };
    std::vector<Piece> pieces;
};

// Whether every pixel of `area` is transparent.
bool transparent(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + area.left();
        if (!std::all_of(row, row + area.width(), [](QRgb pixel) { return pixel == 0; }))
            return false;
    }
    return true;
}

// `image` without the transparent rectangle `hole`: the rows above and below it whole, the
// columns beside it between them. The whole picture when the hole is empty or not transparent.
ShadowPicture withoutHole(const QImage& image, const QRect& hole)
{
    const QRect inside = hole.intersected(image.rect());
    if (inside.isEmpty() || !transparent(image, inside))
        return {{{image, QPoint()}}};
    ShadowPicture picture;
    const auto keep = [&](const QRect& part) {
        if (part.isEmpty())
            return;
        QImage piece = image.copy(part);
        piece.setDevicePixelRatio(image.devicePixelRatio());
        picture.pieces.push_back({std::move(piece), part.topLeft()});
    };
    keep(QRect(0, 0, image.width(), inside.top()));
    keep(QRect(0, inside.bottom() + 1, image.width(), image.height() - inside.bottom() - 1));
    keep(QRect(0, inside.top(), inside.left(), inside.height()));
    keep(QRect(inside.right() + 1, inside.top(), image.width() - inside.right() - 1, inside.height()));
    return picture;
}

// The shadow of a box of this size: blurred, with the box's own area cut out; the box's top-left
// at `origin` in the picture. Shadows depend only on the size and the box's fraction of a pixel,
// so ticks and animation frames reuse them.
const ShadowPicture& boxShadowPicture(const QSizeF& size, qreal radius, const BoxShadow& shadow, qreal ratio,
                                      qreal margin, QPointF origin)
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
    static QCache<QString, ShadowPicture> cache(64);
    if (const ShadowPicture* cached = cache.object(key))
        return *cached;

    const QSizeF outer = size + QSizeF(2 * margin + 1, 2 * margin + 1);
    QImage alpha((outer * ratio).toSize(), QImage::Format_Alpha8);
    alpha.fill(0);
    const qreal grow = shadow.spread;
    const QRectF spread = QRectF(origin, size).translated(0, shadow.dy).adjusted(-grow, -grow, grow, grow);
    coverRoundedRect(alpha, QRectF(spread.topLeft() * ratio, spread.size() * ratio),
                     std::max(0.0, radius + grow) * ratio);
    blurAlpha(alpha, shadow.blur / 2 * ratio);

    QImage image = shadowFromMask(alpha, shadow.alpha);
    // Nothing of the shadow under the box.
    cutRoundedRect(image, QRectF(origin * ratio, size * ratio), radius * ratio);
    image.setDevicePixelRatio(ratio);

    // The larger of the two rectangles under the box that its corners do not reach, a pixel in
    // from its edges for the antialiasing (withoutHole checks that it is transparent).
    const QRectF box(origin * ratio, size * ratio);
    const qreal corner = radius * ratio;
    const auto deviceRect = [](const QRectF& area) {
        const QPoint topLeft(static_cast<int>(std::ceil(area.left())) + 1, static_cast<int>(std::ceil(area.top())) + 1);
        const QPoint end(static_cast<int>(std::floor(area.right())) - 1,
                         static_cast<int>(std::floor(area.bottom())) - 1);
        return QRect(topLeft, QSize(std::max(0, end.x() - topLeft.x()), std::max(0, end.y() - topLeft.y())));
    };
    const QRect wide = deviceRect(box.adjusted(0, corner, 0, -corner));
    const QRect tall = deviceRect(box.adjusted(corner, 0, -corner, 0));
    const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
    auto* picture = new ShadowPicture(withoutHole(image, area(wide) >= area(tall) ? wide : tall));
    cache.insert(key, picture);  // the newest entry: the next insert is the earliest to drop it
    return *picture;
}

}  // namespace

void blurAlpha(QImage& alpha, qreal sigma)
{
    if (alpha.format() != QImage::Format_Alpha8 || sigma <= 0)
        return;
    // Three passes of a box of radius r approach a Gaussian of deviation sqrt(r (r + 1)).
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    BoxBlur blur(r);
    const int w = alpha.width();
    const int h = alpha.height();
    const qsizetype bpl = alpha.bytesPerLine();
    uchar* bits = alpha.bits();
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            blur.row(bits + y * bpl, w);
        blur.columns(bits, w, h, bpl);
    }
}

namespace {

// How far a shadow reaches out of its box.
qreal marginOf(const BoxShadow& shadow)
{
    return std::ceil(std::abs(shadow.dy) + std::max(0.0, shadow.spread) + 2 * shadow.blur + 1);
}

}  // namespace

void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, std::initializer_list<BoxShadow> shadows,
                    const QRectF& visible)
{
    // An edge of the box cut this far outside what is painted changes nothing painted: neither
    // its own shadow nor its corners' bend of the shadows along the edges that meet it.
    qreal reach = 0;
    for (const BoxShadow& shadow : shadows)
        reach = std::max(reach, marginOf(shadow));
    reach += radius + 1;
    const QRectF around = visible.adjusted(-reach, -reach, reach, reach);
    const QRectF cut(QPointF(std::max(box.left(), around.left()), std::max(box.top(), around.top())),
                     QPointF(std::min(box.right(), around.right()), std::min(box.bottom(), around.bottom())));
    if (cut.isValid())
        paintBoxShadow(painter, cut, radius, shadows);
}

void paintBoxShadow(QPainter& painter, const QRectF& box, qreal radius, std::initializer_list<BoxShadow> shadows)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (const BoxShadow& shadow : shadows) {
        const qreal margin = marginOf(shadow);
        // Whole device pixels for the picture's corner, so it is copied, never resampled.
        const QPointF corner(std::floor((box.left() - margin) * ratio) / ratio,
                             std::floor((box.top() - margin) * ratio) / ratio);
        // The box's place in the picture, to an eighth of a device pixel.
        const QPointF origin = box.topLeft() - corner;
        const QPointF snapped(std::round(origin.x() * ratio * 8) / (ratio * 8),
                              std::round(origin.y() * ratio * 8) / (ratio * 8));
        for (const ShadowPicture::Piece& piece :
             boxShadowPicture(box.size(), radius, shadow, ratio, margin, snapped).pieces)
            painter.drawImage(corner + QPointF(piece.offset) / ratio, piece.image);
    }
}

void coverRoundedRect(QImage& mask, const QRectF& box, qreal radius)
{
    if (mask.format() != QImage::Format_Alpha8)
        return;
    forEachCovered(mask.size(), box, radius, [&mask](int x, int y, int end, int coverage) {
        uchar* row = mask.scanLine(y);
        for (; x < end; ++x)
            row[x] = static_cast<uchar>(std::max<int>(row[x], coverage));
    });
}

void cutRoundedRect(QImage& image, const QRectF& box, qreal radius)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    forEachCovered(image.size(), box, radius, [&image](int x, int y, int end, int coverage) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int keep = 255 - coverage;
        const auto scaled = [keep](int channel) { return (channel * keep + 127) / 255; };
        for (; x < end; ++x) {
            const QRgb pixel = row[x];
            row[x] = keep == 0
                ? 0
                : qRgba(scaled(qRed(pixel)), scaled(qGreen(pixel)), scaled(qBlue(pixel)), scaled(qAlpha(pixel)));
        }
    });
}

QImage shadowFromMask(const QImage& mask, qreal opacity)
{
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const int scale = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    const int width = mask.width();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* from = mask.constScanLine(y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = static_cast<QRgb>((from[x] * scale + 128) >> 8) << 24;
    }
    return image;
}

}  // namespace budtick::style
