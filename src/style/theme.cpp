/*
 * Maps a theme key and a light or dark mode to a palette name, and keeps the window's current
 * choice of both. The provider reads the two strings from the key/value store when it is built;
 * each later change goes through commit(), which resolves the name, saves the pair and notifies
 * paletteChanged. Until start() has run, commit() only resolves the name. A store that opens late
 * is read again, and its values are merged with what was chosen meanwhile.
 */
#include "theme.h"

#include "core/key_value_store.h"
#include "core/log.h"
#include "core/persistence.h"
#include "core/usage_events.h"
#include "log_category.h"

namespace budtick::style {

// clang-format off: one row per entry reads best as a table
const std::array<ThemeDefinition, 6> THEMES = {{
    {"DEFAULT",
     "Default",
     "default",
     "default-dark",
     {{0.9582, 0.0152, 90.2357}, {0.6180, 0.0778, 65.5444}},
     {{0.2747, 0.0139, 57.6523}, {0.7264, 0.0581, 66.6967}}},
    {"NEUTRAL", "Neutral", "neutral", "neutral-dark", {{1, 0, 0}, {0.2050, 0, 0}}, {{0.2050, 0, 0}, {0.9220, 0, 0}}},
    {"MINIMAL_ZEN",
     "Minimal Zen",
     "minimal-zen",
     "minimal-zen-dark",
     {{0.9195, 0.0169, 88.0030}, {0.3012, 0, 0}},
     {{0.1913, 0, 0}, {0.8520, 0.0205, 100.6306}}},
    {"SAKURA",
     "Sakura",
     "sakura",
     "sakura-dark",
     {{0.9859, 0.0076, 48.6568}, {0.7508, 0.161, 2.6024}},
     {{0.1979, 0.0107, 39.2759}, {0.7508, 0.161, 2.6024}}},
    {"SEPIA_SUNSET",
     "Sepia Sunset",
     "sepia-sunset",
     "sepia-sunset-dark",
     {{0.9818, 0.0054, 95.0986}, {0.6171, 0.1375, 39.0427}},
     {{0.2679, 0.0036, 106.6427}, {0.6724, 0.1308, 38.7559}}},
    {"MOSS",
     "Moss",
     "moss",
     "moss-dark",
     {{0.9940, 0, 0}, {0.4429, 0.0444, 134.5073}},
     {{0.1173, 0.0090, 73.4751}, {0.4429, 0.0444, 134.5073}}},
}};
// clang-format on

const ThemeDefinition* findTheme(std::string_view key)
{
    for (const ThemeDefinition& theme : THEMES) {
        if (theme.key == key)
            return &theme;
    }
    return nullptr;
}

// Matching is exact and case-sensitive: "MOSS" with "dark" gives "moss-dark", while "moss" with
// "dark" finds no row and gives "default-dark".
std::string getThemeValue(std::string_view key, std::string_view mode)
{
    const ThemeDefinition* theme = findTheme(key);
    // The table must keep a row with this key, as the result is dereferenced without a further
    // check.
    if (!theme)
        theme = findTheme(DEFAULT_THEME_KEY);
    return std::string(mode == DARK_MODE ? theme->darkModeValue : theme->value);
}

namespace {

// A null store, a missing entry and an empty string all give the fallback. Other text is returned
// unchecked, so an unknown theme key stays in the provider and is resolved to the default only by
// getThemeValue().
std::string storedOr(core::KeyValueStore* storage, std::string_view key, std::string_view fallback)
{
    std::optional<std::string> value = storage ? storage->read(key) : std::nullopt;
    return value && !value->empty() ? *value : std::string(fallback);
}

}  // namespace

// Members are initialised in the order the class declares them, so m_themeKey and m_mode must stay
// declared ahead of m_paletteName and the two AtStart copies, which read them.
ThemeProvider::ThemeProvider(core::KeyValueStore* storage, core::UsageEvents& events)
    : m_storage(storage)
    , m_events(events)
    , m_themeKey(storedOr(storage, core::storage_key::ThemeKey, DEFAULT_THEME_KEY))
    , m_mode(storedOr(storage, core::storage_key::Mode, LIGHT_MODE))
    , m_paletteName(getThemeValue(m_themeKey, m_mode))
    , m_themeKeyAtStart(m_themeKey)
    , m_modeAtStart(m_mode)
{
    if (m_storage && m_storage->waitsToOpen())
        m_openedLate = m_storage->openedLate.connect([this] { takeStored(); });
}

// Key and mode are judged separately: if only the mode was switched to dark before the store
// opened, dark is kept and the key comes from the store.
void ThemeProvider::takeStored()
{
    // The choice made since the start is kept; otherwise the stored one is taken.
    if (m_themeKey == m_themeKeyAtStart)
        m_themeKey = storedOr(m_storage, core::storage_key::ThemeKey, DEFAULT_THEME_KEY);
    if (m_mode == m_modeAtStart)
        m_mode = storedOr(m_storage, core::storage_key::Mode, LIGHT_MODE);
    // Once started, this also writes the merged pair back.
    commit();
}

void ThemeProvider::start()
{
    // Set first, or commit() would return before saving and notifying.
    m_started = true;
    commit();
}

void ThemeProvider::updateTheme(const std::string& key)
{
    m_events.capture("theme-changed", nlohmann::ordered_json{{"theme", key}});
    m_themeKey = key;
    commit();
}

void ThemeProvider::setMode(const std::string& mode)
{
    m_mode = mode;
    commit();
}

void ThemeProvider::commit()
{
    m_paletteName = getThemeValue(m_themeKey, m_mode);
    // Before the first display nothing is written or published; start() catches up.
    if (!m_started)
        return;
    // The batch ends with this block, so listeners are notified after it is closed.
    if (m_storage) {
        // The two entries are one choice: saved in one commit.
        const core::KeyValueStore::Transaction batch(m_storage);
        (void)m_storage->write(core::storage_key::ThemeKey, m_themeKey);
        (void)m_storage->write(core::storage_key::Mode, m_mode);
    } else {
        core::log::warning(LOG, "the theme changed but is not saved: the state store is not available");
    }
    paletteChanged.notify(m_paletteName);
}

}  // namespace budtick::style
