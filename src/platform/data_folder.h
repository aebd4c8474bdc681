#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace budtick::core {
class KeyValueStore;
}

namespace budtick::platform {

// The per-user data folder named after the application's identifier:
// $XDG_DATA_HOME/<identifier> on Linux (~/.local/share/<identifier> by default).
[[nodiscard]] std::filesystem::path dataFolder(std::string_view identifier);

// Opens state.sqlite3 in the data folder, creating both as needed. When that fails (another
// copy holds the lock, the folder cannot be made) it logs a warning and returns a store that
// keeps the changes and tries again, on a timer and at each change, until the database opens;
// the stores then start from their initial values. Never null.
[[nodiscard]] std::unique_ptr<core::KeyValueStore> openStateStore(std::string_view identifier);

}  // namespace budtick::platform
