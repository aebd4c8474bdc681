#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "core/result.h"

namespace budtick::updater {

/// A new file that only the user can read (0600), created exclusively under a random name
/// "<prefix><16 hex digits><suffix>" in a folder (never an existing file or a link planted under
/// that name), open for writing and reading, and closed on exec. It is removed when it goes,
/// unless it was kept or renamed into place first.
class PrivateFile {
public:
    [[nodiscard]] static core::Result<PrivateFile> create(const std::string& folder, std::string_view prefix,
                                                          std::string_view suffix);

    PrivateFile(PrivateFile&& other) noexcept;
    PrivateFile& operator=(PrivateFile&& other) = delete;
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile();

    [[nodiscard]] const std::string& path() const { return m_path; }
    // The bytes written so far.
    [[nodiscard]] std::uint64_t size() const { return m_size; }

    /// Appends `bytes`, through short writes and interruptions.
    [[nodiscard]] core::Result<void> write(std::span<const std::uint8_t> bytes);
    /// Hands the whole file to `use`, mapped read-only rather than read into memory.
    [[nodiscard]] core::Result<void>
    readMapped(const std::function<core::Result<void>(std::span<const std::uint8_t>)>& use) const;
    /// Syncs and closes the file and leaves it where it is: its path is the caller's now.
    [[nodiscard]] core::Result<std::string> keep();
    /// Gives the file `mode`, syncs it and renames it over `target`, which must lie in the same
    /// folder, then syncs the folder. Until the rename a failure removes the file and leaves
    /// `target` as it was; readers see the old or the new file, never a part. A failure to sync
    /// the folder after the rename is still reported.
    [[nodiscard]] core::Result<void> replace(const std::string& target, mode_t mode);

private:
    PrivateFile(std::string path, int fd);
    void discard();
    // The error of a failed step (`what`, with errno's reason), after discarding the file.
    [[nodiscard]] core::Error discardFor(const std::string& what);

    std::string m_path;  // empty once kept or renamed
    int m_fd;  // -1 once closed
    std::uint64_t m_size = 0;
};

/// Writes `bytes` to a new file in `folder` named "budtick-update-<16 hex digits>.<extension>",
/// created as a PrivateFile, and synced to disk before this returns. Answers the file's path. On
/// failure nothing is left behind; the error carries the system's reason.
[[nodiscard]] core::Result<std::string> writeNewPrivateFile(const std::string& folder, std::string_view extension,
                                                            std::span<const std::uint8_t> bytes);

/// Replaces the file at `path` with `bytes` and permissions `mode` in one step: a new file is
/// written beside it (".<name>.budtick-<16 hex digits>.new") and renamed over it as
/// PrivateFile::replace does.
[[nodiscard]] core::Result<void> replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                                       mode_t mode = 0755);

/// The folder of `path` and its file name: "." for a bare name, "/" for a file at the root.
struct PathParts {
    std::string folder;
    std::string name;
};
[[nodiscard]] PathParts splitPath(const std::string& path);

}  // namespace budtick::updater
