#include "style/shadow.h"

#include <cmath>
#include <random>
#include <vector>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace budtick::style {
namespace {

// The blur written the plain way: three passes, each along every row then down every column,
// of a box whose samples past the edge count as 0, with the mean rounded.
QImage referenceBlur(QImage image, int r)
{
    const int width = 2 * r + 1;
    const auto pass = [&](int count, auto get, auto set) {
        std::vector<int> line(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            line[static_cast<std::size_t>(i)] = get(i);
        for (int i = 0; i < count; ++i) {
            int sum = 0;
            for (int j = i - r; j <= i + r; ++j)
                sum += j < 0 || j >= count ? 0 : line[static_cast<std::size_t>(j)];
            set(i, (sum + width / 2) / width);
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < image.height(); ++y)
            pass(
                image.width(), [&](int x) { return image.scanLine(y)[x]; },
                [&](int x, int v) { image.scanLine(y)[x] = static_cast<uchar>(v); });
        for (int x = 0; x < image.width(); ++x)
            pass(
                image.height(), [&](int y) { return image.scanLine(y)[x]; },
                [&](int y, int v) { image.scanLine(y)[x] = static_cast<uchar>(v); });
    }
    return image;
}

TEST(shadow_test, blur_matches_three_plain_box_passes)
{
    struct Case {
        int width, height;
        qreal sigma;
        int radius;  // what blurAlpha makes of sigma: round((sqrt(4 sigma^2 + 1) - 1) / 2), at least 1
    };
    // Odd sizes (rows padded to four bytes), a picture shorter and narrower than the box, and a
    // radius past both sides.
    const Case cases[] = {{37, 23, 4, 4}, {5, 3, 4, 4}, {64, 2, 1, 1}, {3, 40, 8, 8}, {1, 1, 0.5, 1}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        QImage image(c.width, c.height, QImage::Format_Alpha8);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x)
                image.scanLine(y)[x] = static_cast<uchar>(random() % 2 ? 255 : random() % 256);
        }
        const QImage expected = referenceBlur(image, c.radius);
        blurAlpha(image, c.sigma);
        EXPECT_EQ(image, expected) << c.width << "x" << c.height << " sigma " << c.sigma;
    }
}

// One shadow the plain way, on a canvas of its own at `ratio` device pixels a pixel: the spread
// box's coverage blurred, black at the shadow's opacity, nothing under the box itself.
QImage referenceShadow(QSize canvas, qreal ratio, const QRectF& box, qreal radius, const BoxShadow& shadow)
{
    QImage mask(canvas * ratio, QImage::Format_Alpha8);
    mask.fill(0);
    const qreal grow = shadow.spread;
    const QRectF spread = box.translated(0, shadow.dy).adjusted(-grow, -grow, grow, grow);
    coverRoundedRect(mask, QRectF(spread.topLeft() * ratio, spread.size() * ratio),
                     std::max(0.0, radius + grow) * ratio);
    blurAlpha(mask, shadow.blur / 2 * ratio);
    QImage image = shadowFromMask(mask, shadow.alpha);
    cutRoundedRect(image, QRectF(box.topLeft() * ratio, box.size() * ratio), radius * ratio);
    return image;
}

// The box's coverage as QPainter's antialiased raster draws it, and as the shadows draw it
// themselves (to keep their fills off Qt's worker threads): the same shape, to a few 255ths.
TEST(shadow_test, a_rounded_box_covers_what_qpainter_covers)
{
    const struct {
        const char* name;
        QRectF box;
        qreal radius;
    } cases[] = {
        {"on whole pixels", {10, 10, 120, 60}, 12},
        {"between pixels", {10.3, 9.6, 80.45, 33.7}, 9.5},
        {"square corners", {5.5, 5.25, 40, 20}, 0},
        {"a pill", {8, 8, 90, 24}, 12},
        {"a radius larger than the box allows", {8.25, 8.75, 30, 20}, 40},
        {"a box past the picture's edge", {-20.5, 100.25, 60, 40}, 10},
        {"a tiny box", {50.4, 50.6, 1.5, 0.8}, 0.5},
    };
    for (const auto& c : cases) {
        QImage expected(160, 130, QImage::Format_Alpha8);
        expected.fill(0);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(c.box, c.radius, c.radius);
        }
        QImage covered(expected.size(), QImage::Format_Alpha8);
        covered.fill(0);
        coverRoundedRect(covered, c.box, c.radius);
        int worst = 0;
        long long total = 0;
        for (int y = 0; y < covered.height(); ++y) {
            for (int x = 0; x < covered.width(); ++x) {
                const int difference = std::abs(covered.constScanLine(y)[x] - expected.constScanLine(y)[x]);
                worst = std::max(worst, difference);
                total += difference;
            }
        }
        // A sliver of a pixel at an arc may differ by a few samples; an edge half a pixel off
        // would differ by half the coverage all along it.
        EXPECT_LE(worst, 20) << c.name;
        EXPECT_LE(total, static_cast<long long>(c.box.width() + c.box.height()) * 16) << c.name << ": along the edges";

        // Cut out of a picture, it leaves what QPainter's DestinationOut leaves.
        QImage cut(expected.size(), QImage::Format_ARGB32_Premultiplied);
        cut.fill(QColor(0, 0, 0, 200));
        QImage cutExpected = cut;
        cutRoundedRect(cut, c.box, c.radius);
        {
            QPainter p(&cutExpected);
            p.setRenderHint(QPainter::Antialiasing);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(c.box, c.radius, c.radius);
        }
        int worstCut = 0;
        for (int y = 0; y < cut.height(); ++y) {
            for (int x = 0; x < cut.width(); ++x)
                worstCut = std::max(worstCut, std::abs(qAlpha(cut.pixel(x, y)) - qAlpha(cutExpected.pixel(x, y))));
        }
        EXPECT_LE(worstCut, 20) << c.name;
    }
}

// The shadow is kept without the transparent part under the box: what it paints must be every
// pixel of the whole picture, wherever the box's corners and antialiasing reach.
TEST(shadow_test, a_shadow_paints_every_pixel_of_its_whole_picture)
{
    const struct {
        const char* name;
        QRectF box;  // on eighths of a device pixel, where the picture's box is the canvas's
        qreal radius;
        qreal ratio;
    } cases[] = {
        {"a wide box, small corners", {40, 30, 250, 170}, 8, 1},
        {"a pill", {30, 30, 120, 30}, 15, 1},
        {"a tall pill", {30, 30, 30, 150}, 15, 1},
        {"a box too small for a hole", {30, 30, 6, 5}, 2, 1},
        {"square corners", {30, 30, 80, 60}, 0, 1},
        {"twice the pixels", {40, 30, 130, 70}, 9, 2},
        {"between pixels", {40.5, 30.25, 200.75, 90.5}, 8, 1},
        {"a pill between pixels", {30.125, 30.5, 120.5, 30.25}, 15.125, 1},
        {"between half pixels", {40.25, 30.75, 130.5, 70.25}, 9, 2},
    };
    const std::initializer_list<BoxShadow> shadows = {{1, 3, 0, 0.1}, {10, 15, -3, 0.12}};
    for (const auto& c : cases) {
        const QSize canvas(static_cast<int>(c.box.right()) + 60, static_cast<int>(c.box.bottom()) + 60);
        QImage painted(canvas * c.ratio, QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(c.ratio);
        painted.fill(Qt::transparent);
        QImage expected = painted;
        {
            QPainter p(&painted);
            paintBoxShadow(p, c.box, c.radius, shadows);
        }
        {
            QPainter p(&expected);
            for (const BoxShadow& shadow : shadows) {
                QImage layer = referenceShadow(canvas, c.ratio, c.box, c.radius, shadow);
                layer.setDevicePixelRatio(c.ratio);
                p.drawImage(QPointF(0, 0), layer);
            }
        }
        EXPECT_TRUE(painted == expected) << c.name;
    }
}

}  // namespace
}  // namespace budtick::style
