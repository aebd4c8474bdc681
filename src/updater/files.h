#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "core/result.h"

namespace budtick::updater {

/// Writes `bytes` to a new file in `folder` named "budtick-update-<16 hex digits>.<extension>",
/// created exclusively (never an existing file or a link planted under that name), readable by
/// the user alone (0600), and synced to disk before this returns. Answers the file's path. On
/// failure nothing is left behind; the error carries the system's reason.
[[nodiscard]] core::Result<std::string> writeNewPrivateFile(const std::string& folder, std::string_view extension,
                                                            std::span<const std::uint8_t> bytes);

/// Replaces the file at `path` with `bytes` and permissions `mode` in one step: a new file is
/// written and synced beside it, renamed over it, and the folder is synced. Until the rename, a
/// failure removes the new file and leaves `path` as it was; readers see the old or the new file,
/// never a part. A failure to sync the folder after the rename is still reported.
[[nodiscard]] core::Result<void> replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                                       mode_t mode = 0755);

}  // namespace budtick::updater
