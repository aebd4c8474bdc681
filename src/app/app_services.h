#pragma once

#include <memory>
#include <string_view>

#include "core/model.h"
#include "core/signal.h"

namespace budtick::core {
class AlarmOutput;
class HistoryReader;
class KeyValueStore;
class TickSource;
class UsageEvents;
class WallClock;
struct Stores;
}  // namespace budtick::core

namespace budtick::face {
class KeptPicture;
}
namespace budtick::style {
class ThemeProvider;
}
namespace budtick::storage {
class SqliteKeyValueStore;
}
namespace budtick::usage {
class UsageClient;
}

namespace budtick::app {

// Opens state.sqlite3 in the data folder named `identifier`, creating both as needed. When that
// fails (another copy holds the lock, the folder cannot be made) it logs a warning and returns a
// store that keeps the changes and tries again, on a timer and at each change, until the
// database opens; the stores then start from their initial values. Never null.
[[nodiscard]] std::unique_ptr<storage::SqliteKeyValueStore> openStateStore(std::string_view identifier);

// The program's state and the services behind it, built once by main() before any window and
// handed to every window and page factory: the persisted store, the usage events, the clock
// and the tick, the alarm output, the three stores and the theme. They outlive every window.
class AppServices final {
public:
    // Opens the state store in the data folder (without one, nothing is saved and each change
    // warns so) and loads the stores and the theme from it.
    explicit AppServices(const core::PlantAnimationsMap& plants);
    ~AppServices();

    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    [[nodiscard]] core::UsageEvents& usageEvents() { return *m_usageEvents; }
    [[nodiscard]] core::WallClock& clock() { return *m_clock; }
    [[nodiscard]] core::Stores& stores() { return *m_stores; }
    [[nodiscard]] style::ThemeProvider& theme() { return *m_theme; }
    // The focus history; null while the state store keeps none.
    [[nodiscard]] core::HistoryReader* history() { return m_history.get(); }
    // The timer face's plant picture, kept from one run to the next in the cache folder.
    [[nodiscard]] face::KeptPicture& keptPicture() { return *m_keptPicture; }

private:
    // In the order they are built; they go in the reverse order.
    std::unique_ptr<storage::SqliteKeyValueStore> m_storage;
    std::unique_ptr<core::UsageEvents> m_usageEvents;
    std::unique_ptr<core::WallClock> m_clock;
    std::unique_ptr<core::TickSource> m_ticks;
    std::unique_ptr<core::AlarmOutput> m_alarmOutput;
    std::unique_ptr<core::Stores> m_stores;
    std::unique_ptr<style::ThemeProvider> m_theme;
    std::unique_ptr<core::HistoryReader> m_history;
    std::unique_ptr<face::KeptPicture> m_keptPicture;
    // The sending client behind the usage events (null when sending is off for the build or the
    // environment); it sends only while the user's settings allow it.
    usage::UsageClient* m_usageClient = nullptr;
    core::Signal<>::ScopedConnection m_settingsChanged;
};

}  // namespace budtick::app
