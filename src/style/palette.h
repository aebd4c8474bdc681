#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>

class QWidget;

namespace budtick::style {

// The nineteen colour variables every view names its colours by.
enum class ColorRole {
    Background = 0,
    Foreground,
    Card,
    CardForeground,
    Popover,
    PopoverForeground,
    Primary,
    PrimaryForeground,
    Secondary,
    SecondaryForeground,
    Muted,
    MutedForeground,
    Accent,
    AccentForeground,
    Destructive,
    Border,
    Input,
    Ring,
    Sidebar,
};
inline constexpr std::size_t COLOR_ROLE_COUNT = 19;

class Palette {
public:
    Palette(std::string name, std::array<QColor, COLOR_ROLE_COUNT> colors);

    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] QColor color(ColorRole role) const { return m_colors[static_cast<std::size_t>(role)]; }
    // The variable's colour with its alpha set to `opacity` (0 to 1).
    [[nodiscard]] QColor color(ColorRole role, double opacity) const;

private:
    std::string m_name;
    std::array<QColor, COLOR_ROLE_COUNT> m_colors;
};

// The twelve palettes, converted once from their OKLCH definitions.
[[nodiscard]] const std::vector<Palette>& palettes();
[[nodiscard]] const Palette* findPalette(std::string_view name);
inline constexpr std::string_view DEFAULT_PALETTE = "default";

// A window's palette, set by name (the window's theme attribute). Every widget in the window
// takes its colours from it, and setting it repaints the whole window at once.
void applyPalette(QWidget* window, std::string_view paletteName);
[[nodiscard]] std::string paletteNameOf(const QWidget* widget);
// The palette of the widget's window; the default palette when the window names none (or an
// unknown one), so a widget shown outside a themed window still draws sensibly.
[[nodiscard]] const Palette& paletteOf(const QWidget* widget);

}  // namespace budtick::style
