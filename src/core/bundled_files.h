#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/result.h"

namespace budtick::core {

/// Where a file that ships with the program (a helper, a module) may be, in the order to try:
/// beside the running executable, as in the build tree, then in `installedFolder`, which is
/// relative to the prefix the executable sits in (its folder's parent) or absolute. Read from
/// /proc/self/exe alone, never from the environment or any other input that could point
/// elsewhere.
[[nodiscard]] inline Result<std::vector<std::filesystem::path>>
bundledFileCandidates(const std::filesystem::path& fileName, const std::filesystem::path& installedFolder)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return Error{"cannot tell where the running program is: " + error.message()};
    const std::filesystem::path folder = program.parent_path();
    const std::filesystem::path installed =
        installedFolder.is_absolute() ? installedFolder : folder / ".." / installedFolder;
    return std::vector<std::filesystem::path>{folder / fileName, (installed / fileName).lexically_normal()};
}

}  // namespace budtick::core
