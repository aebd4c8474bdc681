/*
 * Checks how a theme key and a mode become a palette name, and how that choice is stored,
 * published and applied to widgets. `ThemeProvider` reads the store when constructed, then writes
 * and announces from `start` on, so the tests connect to `paletteChanged` before starting it.
 * In-memory stores and recorded events let each step be compared exactly.
 */
#include "style/theme.h"

#include <cmath>

#include <QWidget>
#include <gtest/gtest.h>

#include "core/key_value_store.h"
#include "core/usage_events.h"
#include "style/palette.h"
#include "support/memory_key_value_store.h"
#include "support/recording_usage_events.h"

namespace budtick::style {
namespace {

TEST(theme_test, theme_values_and_palettes_agree)
{
    EXPECT_EQ(getThemeValue("SAKURA", "dark"), "sakura-dark");
    EXPECT_EQ(getThemeValue("SAKURA", "light"), "sakura");
    // Keys are case-sensitive: an unknown one falls back to the default theme but keeps the mode.
    EXPECT_EQ(getThemeValue("sakura", "dark"), "default-dark");
    // Only the exact text "dark" selects the dark variant; anything else counts as light.
    EXPECT_EQ(getThemeValue("MOSS", "Dark"), "moss");
    EXPECT_EQ(getThemeValue("", ""), "default");

    ASSERT_EQ(palettes().size(), 12u);
    for (const ThemeDefinition& theme : THEMES) {
        for (const auto& [name, swatch] :
             {std::pair{theme.value, theme.light}, std::pair{theme.darkModeValue, theme.dark}}) {
            const Palette* palette = findPalette(name);
            ASSERT_NE(palette, nullptr) << name;
            const Srgb background = oklchToSrgb(swatch.background);
            // The tolerance is just over half a step of an 8-bit channel (1/510, about 0.00196),
            // so rounding to 8 bits passes.
            EXPECT_NEAR(palette->color(ColorRole::Background).redF(), background.r, 0.002) << name;
            EXPECT_NEAR(palette->color(ColorRole::Background).blueF(), background.b, 0.002) << name;
            const Srgb primary = oklchToSrgb(swatch.primary);
            EXPECT_NEAR(palette->color(ColorRole::Primary).greenF(), primary.g, 0.002) << name;
        }
    }
    for (const char* key : {"MOSS", "SAKURA"})
        EXPECT_EQ(findPalette(getThemeValue(key, "light"))->color(ColorRole::Primary),
                  findPalette(getThemeValue(key, "dark"))->color(ColorRole::Primary));
    EXPECT_EQ(findPalette("neutral")->color(ColorRole::Background), QColor(255, 255, 255));
}

TEST(theme_test, provider_reads_once_and_writes_both_keys_from_the_first_display_on)
{
    testing::MemoryKeyValueStore storage;
    testing::RecordingUsageEvents events;
    ThemeProvider fresh(&storage, events);
    std::vector<std::string> published;
    fresh.paletteChanged.connect([&](const std::string& name) { published.push_back(name); });
    // Construction and connecting must not write anything; both keys appear with `start`.
    EXPECT_TRUE(storage.entries().empty());
    fresh.start();
    EXPECT_EQ(storage.entries().at("themeKey"), "DEFAULT");
    EXPECT_EQ(storage.entries().at("mode"), "light");

    fresh.updateTheme("SAKURA");
    fresh.setMode("dark");
    fresh.updateTheme("SAKURA");
    // Choosing the same theme again publishes the name again, and each `updateTheme` call records
    // a usage event. `start` and `setMode` publish without recording one.
    EXPECT_EQ(published, (std::vector<std::string>{"default", "sakura", "sakura-dark", "sakura-dark"}));
    EXPECT_EQ(events.names(), (std::vector<std::string>{"theme-changed", "theme-changed"}));

    testing::MemoryKeyValueStore odd;
    (void)odd.write("themeKey", "sakura");
    (void)odd.write("mode", "dark");
    ThemeProvider stored(&odd, events);
    // The palette is already resolved before `start`: the unknown key gives the default theme, in
    // the stored dark mode.
    EXPECT_EQ(stored.paletteName(), "default-dark");
    stored.start();
    EXPECT_EQ(odd.entries().at("themeKey"), "sakura") << "an unknown key is kept as it is";
}

TEST(theme_test, a_store_that_opens_late_brings_the_stored_choice_under_the_one_made_meanwhile)
{
    testing::MemoryKeyValueStore storage;
    (void)storage.write("themeKey", "SAKURA");
    (void)storage.write("mode", "light");
    storage.startClosed();
    testing::RecordingUsageEvents events;
    ThemeProvider provider(&storage, events);
    std::vector<std::string> published;
    provider.paletteChanged.connect([&](const std::string& name) { published.push_back(name); });
    provider.start();
    // Made while the store is closed, so the choice cannot be saved yet.
    provider.setMode("dark");
    EXPECT_EQ(storage.entries().at("themeKey"), "SAKURA");

    storage.setUnavailable(false);
    // Opening merges per key: the theme nobody touched comes from the store, while the mode chosen
    // meanwhile wins over the stored "light". The palette must then be published for the
    // combination.
    EXPECT_TRUE(storage.flushPending());
    EXPECT_EQ(provider.themeKey(), "SAKURA");
    EXPECT_EQ(provider.mode(), "dark");
    EXPECT_EQ(storage.entries().at("themeKey"), "SAKURA");
    EXPECT_EQ(storage.entries().at("mode"), "dark");
    EXPECT_EQ(published.back(), "sakura-dark");
}

TEST(theme_test, a_window_palette_recolours_its_widgets)
{
    QWidget window;
    auto* child = new QWidget(&window);
    EXPECT_EQ(paletteOf(child).name(), "default");
    applyPalette(&window, "moss-dark");
    // The child was given no palette of its own; it finds the one set on its window.
    EXPECT_EQ(paletteNameOf(child), "moss-dark");
    EXPECT_EQ(paletteOf(child).color(ColorRole::Primary), findPalette("moss-dark")->color(ColorRole::Primary));
    EXPECT_EQ(child->palette().color(QPalette::Window), findPalette("moss-dark")->color(ColorRole::Background));
    // An unknown name resets to the default instead of leaving the previous palette in place.
    applyPalette(&window, "no-such-palette");
    EXPECT_EQ(paletteOf(child).name(), "default");
}

}  // namespace
}  // namespace budtick::style
