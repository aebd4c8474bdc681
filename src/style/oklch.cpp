/*
 * Turns an Oklch colour into gamma-encoded sRGB that fits the displayable range. oklchToSrgb hands
 * the colour to gamutMap, which converts it through OKLab and linear light and tests whether it
 * fits. If it does not, a bisection lowers the chroma, while deltaEOk measures what clipping costs
 * by converting back to OKLab. The functions are pure and share no state.
 */
#include "oklch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace budtick::style {
namespace {

struct Oklab {
    double l, a, b;
};

struct Rgb {
    double r, g, b;
};

Oklab toOklab(const Oklch& c)
{
    const double hue = c.h * std::numbers::pi / 180.0;
    return {c.l, c.c * std::cos(hue), c.c * std::sin(hue)};
}

// OKLab to linear-light sRGB (Björn Ottosson's matrices).
Rgb toLinearSrgb(const Oklab& lab)
{
    // For a grey, a and b are 0, so all three sums equal lab.l; the rows below each add up to 1,
    // so lightness 0.5 gives about 0.125 in every channel.
    const double l_ = lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
    const double m_ = lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
    const double s_ = lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b;
    const double l = l_ * l_ * l_;
    const double m = m_ * m_ * m_;
    const double s = s_ * s_ * s_;
    return {+4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

Oklab fromLinearSrgb(const Rgb& rgb)
{
    const double l = std::cbrt(0.4122214708 * rgb.r + 0.5363325363 * rgb.g + 0.0514459929 * rgb.b);
    const double m = std::cbrt(0.2119034982 * rgb.r + 0.6806995451 * rgb.g + 0.1073969566 * rgb.b);
    const double s = std::cbrt(0.0883024619 * rgb.r + 0.2817188376 * rgb.g + 0.6299787005 * rgb.b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double encode(double linear)
{
    // An out-of-gamut channel can be negative, and pow of a negative base with this exponent is
    // NaN, so the curve works on the magnitude and the sign is put back. Linear 0.5 becomes about
    // 0.735.
    const double magnitude = std::fabs(linear);
    const double encoded = magnitude <= 0.0031308 ? 12.92 * magnitude : 1.055 * std::pow(magnitude, 1 / 2.4) - 0.055;
    return std::copysign(encoded, linear);
}

double decode(double encoded)
{
    const double magnitude = std::fabs(encoded);
    const double linear = magnitude <= 0.04045 ? magnitude / 12.92 : std::pow((magnitude + 0.055) / 1.055, 2.4);
    return std::copysign(linear, encoded);
}

Rgb toSrgb(const Oklch& c)
{
    const Rgb linear = toLinearSrgb(toOklab(c));
    return {encode(linear.r), encode(linear.g), encode(linear.b)};
}

bool inGamut(const Rgb& rgb)
{
    // Rounding in the matrices can push a colour on the gamut's edge slightly past 0 or 1;
    // gamutMap clips that excess away.
    constexpr double epsilon = 1e-6;
    return rgb.r >= -epsilon && rgb.r <= 1 + epsilon && rgb.g >= -epsilon && rgb.g <= 1 + epsilon && rgb.b >= -epsilon
        && rgb.b <= 1 + epsilon;
}

Rgb clip(const Rgb& rgb)
{
    return {std::clamp(rgb.r, 0.0, 1.0), std::clamp(rgb.g, 0.0, 1.0), std::clamp(rgb.b, 0.0, 1.0)};
}

double deltaEOk(const Rgb& a, const Rgb& b)
{
    // The inputs are gamma-encoded, so they are decoded before the distance is taken in OKLab.
    const Oklab x = fromLinearSrgb({decode(a.r), decode(a.g), decode(a.b)});
    const Oklab y = fromLinearSrgb({decode(b.r), decode(b.g), decode(b.b)});
    return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

// CSS Color 4, "binary search gamut mapping with local MINDE".
Rgb gamutMap(const Oklch& origin)
{
    if (origin.l >= 1)
        return {1, 1, 1};
    if (origin.l <= 0)
        return {0, 0, 0};
    Rgb direct = toSrgb(origin);
    if (inGamut(direct))
        return clip(direct);

    constexpr double jnd = 0.02;
    constexpr double epsilon = 0.0001;
    Oklch current = origin;
    Rgb clipped = clip(direct);
    if (deltaEOk(clipped, direct) < jnd)
        return clipped;
    double min = 0;
    double max = origin.c;
    bool minInGamut = true;
    // Halves the chroma range until it is at most epsilon wide: a starting chroma of 0.245 needs
    // at most 12 rounds. Lightness and hue stay those of origin.
    while (max - min > epsilon) {
        const double chroma = (min + max) / 2;
        current.c = chroma;
        const Rgb candidate = toSrgb(current);
        if (minInGamut && inGamut(candidate)) {
            min = chroma;
            continue;
        }
        clipped = clip(candidate);
        const double e = deltaEOk(clipped, candidate);
        if (e < jnd) {
            if (jnd - e < epsilon)
                return clipped;
            // From here min itself lies outside the gamut but clips unnoticeably, so the gamut
            // test is skipped and only the distance steers the search.
            minInGamut = false;
            min = chroma;
        } else {
            max = chroma;
        }
    }
    return clipped;
}

}  // namespace

Srgb oklchToSrgb(const Oklch& colour)
{
    const Rgb rgb = gamutMap(colour);
    return {rgb.r, rgb.g, rgb.b, std::clamp(colour.alpha, 0.0, 1.0)};
}

}  // namespace budtick::style
