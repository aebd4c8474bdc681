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

// Opens state.sqlite3 in the data folder, creating both as needed. Returns null and logs a
// warning when that fails; the stores then run without saving.
[[nodiscard]] std::unique_ptr<core::KeyValueStore> openStateStore(std::string_view identifier);

}  // namespace budtick::platform
