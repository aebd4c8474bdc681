#include "instance_lock.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace budtick::storage {
namespace {

int openLockFile(const std::filesystem::path& file, int flags)
{
    int fd = -1;
    do {
        fd = ::open(file.c_str(), flags | O_RDWR | O_CLOEXEC | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// True when the lock is now ours; false when another process holds it (errno says otherwise).
bool tryLock(int fd)
{
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

core::Result<std::optional<InstanceLock>> InstanceLock::take(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return core::Error{"cannot create the folder " + folder.string() + ": " + ec.message()};
    const std::filesystem::path file = folder / INSTANCE_LOCK_FILE;
    const int fd = openLockFile(file, O_CREAT);
    if (fd < 0)
        return core::Error{"cannot open " + file.string() + ": " + std::strerror(errno)};
    if (tryLock(fd))
        return std::optional<InstanceLock>(InstanceLock(fd));
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return std::optional<InstanceLock>();
    return core::Error{"cannot lock " + file.string() + ": " + std::strerror(error)};
}

bool InstanceLock::heldElsewhere(const std::filesystem::path& folder)
{
    const int fd = openLockFile(folder / INSTANCE_LOCK_FILE, 0);
    if (fd < 0)
        return false;
    const bool free = tryLock(fd);
    const bool held = !free && errno == EWOULDBLOCK;
    ::close(fd);  // and with it the lock, when it was taken here
    return held;
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace budtick::storage
