#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/signal.h"
#include "oklch.h"

namespace budtick::core {
class KeyValueStore;
class UsageEvents;
}  // namespace budtick::core

namespace budtick::style {

struct ThemeSwatch {
    Oklch background;
    Oklch primary;
};

struct ThemeDefinition {
    std::string_view key;
    std::string_view label;
    std::string_view value;  // palette name in light mode
    std::string_view darkModeValue;  // palette name in dark mode
    ThemeSwatch light;
    ThemeSwatch dark;
};

// The six themes, in swatch order.
extern const std::array<ThemeDefinition, 6> THEMES;
[[nodiscard]] const ThemeDefinition* findTheme(std::string_view key);

inline constexpr std::string_view DEFAULT_THEME_KEY = "DEFAULT";
inline constexpr std::string_view LIGHT_MODE = "light";
inline constexpr std::string_view DARK_MODE = "dark";

// The palette name for a theme key and a mode: unknown keys fall back to the default theme, and
// every mode other than exactly "dark" is light.
[[nodiscard]] std::string getThemeValue(std::string_view key, std::string_view mode);

// The main window's theme choice: a key and a mode, stored as two plain-text entries.
class ThemeProvider {
public:
    ThemeProvider(core::KeyValueStore* storage, core::UsageEvents& events);

    [[nodiscard]] const std::string& themeKey() const { return m_themeKey; }
    [[nodiscard]] const std::string& mode() const { return m_mode; }
    [[nodiscard]] const std::string& paletteName() const { return m_paletteName; }

    void updateTheme(const std::string& key);
    void setMode(const std::string& mode);

    // Called once after the window's first display: stores both entries and publishes the
    // palette, as every later change does.
    void start();

    // The resolved palette name, after every store of the choice; also when a key/value store
    // that opened late brings the stored choice.
    core::Signal<const std::string&> paletteChanged;

private:
    void commit();
    void takeStored();

    core::KeyValueStore* m_storage;
    core::UsageEvents& m_events;
    std::string m_themeKey;
    std::string m_mode;
    std::string m_paletteName;
    bool m_started = false;
    std::string m_themeKeyAtStart;
    std::string m_modeAtStart;
    core::Signal<>::ScopedConnection m_openedLate;
};

}  // namespace budtick::style
