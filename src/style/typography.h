#pragma once

#include <QFont>
#include <QString>

namespace budtick::style {

// Registers the two embedded variable fonts ("/fonts/WorkSans-VF.ttf" and
// "/fonts/RobotoMono-VF.ttf") once and makes Work Sans, 16 px, the application's base font.
void registerFonts();

// Work Sans (falling back to the platform's sans-serif) at a pixel size and weight.
[[nodiscard]] QFont baseFont(qreal pixelSize = 16, QFont::Weight weight = QFont::Normal);
// Roboto Mono, for the face's digits only.
[[nodiscard]] QFont monoFont(qreal pixelSize, QFont::Weight weight = QFont::Medium);

// The corner radius scale, in pixels at the 16 px base size.
namespace radius {
inline constexpr qreal ExtraSmall = 2;
inline constexpr qreal Small = 6;
inline constexpr qreal Medium = 8;
inline constexpr qreal Large = 10;
inline constexpr qreal ExtraLarge = 14;
}  // namespace radius

}  // namespace budtick::style
