#pragma once

#include <filesystem>
#include <string_view>

namespace budtick::platform {

// The per-user data folder named after the application's identifier:
// $XDG_DATA_HOME/<identifier> on Linux (~/.local/share/<identifier> by default).
[[nodiscard]] std::filesystem::path dataFolder(std::string_view identifier);
// The per-user cache folder named after it, for what can be made again:
// $XDG_CACHE_HOME/<identifier> on Linux (~/.cache/<identifier> by default).
[[nodiscard]] std::filesystem::path cacheFolder(std::string_view identifier);

}  // namespace budtick::platform
