#pragma once

namespace budtick::style {

// A colour as lightness (0 to 1), chroma and hue in degrees, with alpha (0 to 1).
struct Oklch {
    double l = 0;
    double c = 0;
    double h = 0;
    double alpha = 1;
};

// sRGB with components 0 to 1 (gamma-encoded).
struct Srgb {
    double r = 0;
    double g = 0;
    double b = 0;
    double alpha = 1;
};

// Converts through OKLab and linear sRGB. Colours outside the sRGB gamut are mapped the way CSS
// Color 4 does: chroma is reduced at constant lightness and hue until clipping the result
// changes it by less than a just-noticeable difference.
[[nodiscard]] Srgb oklchToSrgb(const Oklch& colour);

}  // namespace budtick::style
