#include "kit/icon.h"

#include <string>
#include <vector>

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "core/log.h"

namespace budtick::kit {
namespace {

const char* const ICON_NAMES[] = {
    "alarm-clock", "gear",         "stopwatch-reset", "volume",       "volume-off",  "picture-in-picture", "rotate-ccw",
    "play",        "pause",        "skip-forward",    "circle-check", "circle-info", "triangle-alert",     "octagon-x",
    "loader",      "chart-column", "calendar",        "download",     "target",
};

struct Ink {
    int painted = 0;  // pixels with any coverage
    int solid = 0;  // fully covered pixels
    int wrongColour = 0;  // covered pixels whose colour is not the requested one
    int maxAlpha = 0;
};

Ink inkOf(const QPixmap& pixmap, const QColor& colour)
{
    Ink ink;
    // This format is not premultiplied, so the colour channels can be compared directly with the
    // requested colour.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++ink.painted;
            ink.maxAlpha = std::max(ink.maxAlpha, pixel.alpha());
            // Solid is measured against the colour's own alpha, so a translucent colour can have
            // solid pixels too.
            if (pixel.alpha() == colour.alpha())
                ++ink.solid;
            // Faint edge pixels lose precision when unpremultiplied; judge the rest.
            if (pixel.alpha() >= 64
                && (std::abs(pixel.red() - colour.red()) > 3 || std::abs(pixel.green() - colour.green()) > 3
                    || std::abs(pixel.blue() - colour.blue()) > 3))
                ++ink.wrongColour;
        }
    }
    return ink;
}

class icon_test : public ::testing::TestWithParam<const char*> {};

TEST_P(icon_test, loads_and_renders_in_the_requested_colour_at_1x_and_2x)
{
    const Icon icon(QString::fromLatin1(GetParam()));
    ASSERT_FALSE(icon.isNull());
    const QColor colour(190, 40, 90);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap pixmap = icon.pixmap(18, colour, ratio);
        // An 18 pixel icon at ratio 2 is 36 by 36 real pixels but still takes up 18 by 18 in a
        // layout.
        EXPECT_EQ(pixmap.size(), QSize(18, 18) * ratio);  // drawn at device pixels, not scaled up
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(18, 18));
        const Ink ink = inkOf(pixmap, colour);
        // The area grows with the square of the ratio: more than 12 solid pixels at 1x, more than
        // 48 at 2x.
        EXPECT_GT(ink.solid, 12 * ratio * ratio);
        EXPECT_EQ(ink.wrongColour, 0);
        EXPECT_LT(ink.painted, pixmap.width() * pixmap.height());  // line art, not a filled square
    }
}

INSTANTIATE_TEST_SUITE_P(kit, icon_test, ::testing::ValuesIn(ICON_NAMES));

TEST(icon_test, keeps_the_colours_alpha_caches_and_refuses_unknown_names)
{
    QColor translucent(40, 60, 200);
    // An alpha of about 153. Two strokes painted over each other at this opacity would reach 0.84,
    // about 214, which the maximum below would reveal.
    translucent.setAlphaF(0.6f);
    const Icon icon(QStringLiteral("gear"));
    const QPixmap first = icon.pixmap(18, translucent, 2);
    // Overlapping strokes do not add up: the whole icon has the colour's own opacity.
    EXPECT_EQ(inkOf(first, translucent).maxAlpha, translucent.alpha());
    // Equal keys mean the same pixmap data, so the second call did not draw again. Another colour
    // must not be given that entry.
    EXPECT_EQ(icon.pixmap(18, translucent, 2).cacheKey(), first.cacheKey());
    EXPECT_NE(icon.pixmap(18, Qt::black, 2).cacheKey(), first.cacheKey());

    EXPECT_TRUE(QFile::exists(Icon::resourcePath(QStringLiteral("play"))));
    std::vector<std::string> warnings;
    const core::log::Sink previous =
        core::log::setSink([&warnings](core::log::Level level, std::string_view /*category*/, std::string_view line) {
            if (level == core::log::Level::Warning)
                warnings.emplace_back(line);
        });
    EXPECT_TRUE(Icon(QStringLiteral("no-such-icon")).isNull());
    EXPECT_TRUE(Icon(QStringLiteral("no-such-icon")).pixmap(18, Qt::black).isNull());
    // The sink refers to the local `warnings`, so it has to be taken out before the test returns.
    // The checks above are EXPECTs, which do not return early and so cannot skip this line.
    core::log::setSink(previous);
    // Two icons were made and one was drawn under the unknown name, yet one warning is allowed.
    ASSERT_EQ(warnings.size(), 1u);  // said once, not on every use
    EXPECT_NE(warnings.front().find("no-such-icon"), std::string::npos);
}

}  // namespace
}  // namespace budtick::kit
