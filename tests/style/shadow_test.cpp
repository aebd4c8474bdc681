#include "style/shadow.h"

#include <cmath>
#include <random>
#include <vector>

#include <QImage>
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

}  // namespace
}  // namespace budtick::style
