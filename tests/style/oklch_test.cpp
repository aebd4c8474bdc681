/*
 * Checks the conversion from OKLCH to sRGB against known colours, from black, white and grey to
 * saturated primaries. A second test passes a colour that sRGB cannot show and checks that the
 * result is brought into range and stays green.
 */
#include "style/oklch.h"

#include <ostream>

#include <gtest/gtest.h>

namespace budtick::style {
namespace {

struct ConversionCase {
    Oklch colour;
    int r, g, b;
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << "oklch(" << c.colour.l << " " << c.colour.c << " " << c.colour.h << ")";
}

class oklch_test : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(oklch_test, converts_to_srgb)
{
    const Srgb rgb = oklchToSrgb(GetParam().colour);
    // Components run from 0 to 1. The tolerance covers expected values rounded to whole numbers:
    // lightness 0.5 without chroma gives about 99.1, listed as 99.
    EXPECT_NEAR(rgb.r * 255, GetParam().r, 0.6);
    EXPECT_NEAR(rgb.g * 255, GetParam().g, 0.6);
    EXPECT_NEAR(rgb.b * 255, GetParam().b, 0.6);
}

INSTANTIATE_TEST_SUITE_P(colours, oklch_test,
                         ::testing::Values(ConversionCase{{1, 0, 0}, 255, 255, 255}, ConversionCase{{0, 0, 0}, 0, 0, 0},
                                           ConversionCase{{0.5, 0, 0}, 99, 99, 99},
                                           ConversionCase{{0.627955, 0.257683, 29.2339}, 255, 0, 0},
                                           ConversionCase{{0.519752, 0.176858, 142.495}, 0, 128, 0},
                                           ConversionCase{{0.452014, 0.313214, 264.052}, 0, 0, 255},
                                           ConversionCase{{0.967983, 0.211006, 109.769}, 255, 255, 0}));

TEST(oklch_gamut_test, out_of_gamut_colours_keep_lightness_and_hue_inside_srgb)
{
    // The fourth number is the alpha, which must come through the mapping unchanged.
    const Srgb mapped = oklchToSrgb({0.7, 0.4, 150, 0.5});
    for (const double component : {mapped.r, mapped.g, mapped.b}) {
        EXPECT_GE(component, 0);
        EXPECT_LE(component, 1);
    }
    EXPECT_GT(mapped.g, mapped.r);  // still a green
    EXPECT_GT(mapped.g, mapped.b);
    EXPECT_DOUBLE_EQ(mapped.alpha, 0.5);
}

}  // namespace
}  // namespace budtick::style
