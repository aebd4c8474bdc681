#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.h"

namespace budtick::storage {

/// The file beside the state database that the running copy of the program holds locked.
inline constexpr std::string_view INSTANCE_LOCK_FILE = "budtick.lock";

/// One running copy per data folder: the copy that runs holds an advisory lock (flock) on the
/// folder's lock file for as long as it lives. The system drops it when the process ends, however
/// it ends, so a killed copy never leaves the folder locked; the descriptor is not inherited by
/// the programs the copy starts.
class InstanceLock {
public:
    /// Takes the lock of `folder`, creating the folder and the file as needed. Nothing when
    /// another process holds it; an error when the file cannot be made or locked.
    [[nodiscard]] static core::Result<std::optional<InstanceLock>> take(const std::filesystem::path& folder);
    /// Whether another process holds the lock of `folder` now. Creates nothing: a folder without
    /// the file has no running copy.
    [[nodiscard]] static bool heldElsewhere(const std::filesystem::path& folder);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd)
        : m_fd(fd)
    {
    }

    int m_fd = -1;
};

}  // namespace budtick::storage
