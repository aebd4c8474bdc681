#include "bus_names.h"

#include <cstdint>
#include <cstdio>

namespace budtick::remote {
namespace {

std::string normalFolder(const std::filesystem::path& folder)
{
    std::filesystem::path normal = folder.lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();  // "/a/b/" is "/a/b"
    return normal.string();
}

}  // namespace

std::string busNameFor(const std::filesystem::path& dataFolder, const std::filesystem::path& defaultDataFolder)
{
    const std::string folder = normalFolder(dataFolder);
    if (folder == normalFolder(defaultDataFolder))
        return std::string(BUS_NAME);
    // FNV-1a: stable across builds and runs, which a name others look for must be.
    std::uint32_t hash = 2166136261u;
    for (const char c : folder) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".d%08x", static_cast<unsigned>(hash));
    return std::string(BUS_NAME) + suffix;
}

}  // namespace budtick::remote
