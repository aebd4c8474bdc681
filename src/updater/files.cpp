#include "updater/files.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace budtick::updater {
namespace {

// How often a fresh random name is tried when the last one exists (with 64 random bits, a clash
// means someone else is making names like ours).
constexpr int NAME_ATTEMPTS = 8;

core::Error systemError(const std::string& what, int error)
{
    return core::Error{what + ": " + std::generic_category().message(error)};
}

// Empty when the kernel gives no random bytes (getrandom() blocks only until its pool is ready,
// early in the boot).
std::string randomHex()
{
    static constexpr char digits[] = "0123456789abcdef";
    unsigned char random[8];
    std::size_t filled = 0;
    while (filled < sizeof random) {
        const ssize_t got = ::getrandom(random + filled, sizeof random - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            errno = got < 0 ? errno : EIO;
            return {};
        }
        filled += static_cast<std::size_t>(got);
    }
    std::string hex;
    for (unsigned char byte : random) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    // "/tmp" and "a" give "/tmp/a", "/" and "a" give "/a", and an empty folder leaves the bare
    // name, relative to the working directory.
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

// Creates a new file `prefix<random>suffix` in `folder`, open for reading and writing; answers
// its path.
core::Result<std::string> createExclusive(const std::string& folder, std::string_view prefix, std::string_view suffix,
                                          int& fd)
{
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string random = randomHex();
        if (random.empty())
            return systemError("cannot make a random file name", errno);
        std::string path = joinPath(folder, std::string(prefix) + random + std::string(suffix));
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return path;
        if (errno != EEXIST)
            return systemError("cannot create a file in " + folder, errno);
    }
    return core::Error{"cannot create a file in " + folder + ": every name tried exists"};
}

}  // namespace

// "/usr/bin/app" gives "/usr/bin" and "app", "/app" gives "/" and "app", "app" gives "." and
// "app". A trailing slash, as in "dir/", leaves the name empty, which replaceFileAtomically
// refuses.
PathParts splitPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

core::Result<PrivateFile> PrivateFile::create(const std::string& folder, std::string_view prefix,
                                              std::string_view suffix)
{
    int fd = -1;
    core::Result<std::string> path = createExclusive(folder, prefix, suffix, fd);
    if (!path)
        return path.error();
    return PrivateFile(std::move(*path), fd);
}

PrivateFile::PrivateFile(std::string path, int fd)
    : m_path(std::move(path))
    , m_fd(fd)
{
}

// The source is left with no path and no descriptor, so its destructor neither closes nor unlinks
// what now belongs to this object.
PrivateFile::PrivateFile(PrivateFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {}))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
{
}

PrivateFile::~PrivateFile() { discard(); }

// Can run in any state and more than once: a closed file is only unlinked, and one that was kept
// or renamed is left alone.
void PrivateFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    m_path.clear();
}

core::Result<void> PrivateFile::write(std::span<const std::uint8_t> bytes)
{
    if (m_fd < 0)
        return core::Error{"cannot write " + m_path + ": it is closed"};
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return systemError("cannot write " + m_path, errno);
        // The kernel may take fewer bytes than offered: if it takes 4 of 10, the loop goes on with
        // the remaining 6, and m_size counts only what was really written.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        m_size += static_cast<std::uint64_t>(written);
    }
    return {};
}

core::Result<void>
PrivateFile::readMapped(const std::function<core::Result<void>(std::span<const std::uint8_t>)>& use) const
{
    if (m_fd < 0)
        return core::Error{"cannot read " + m_path + ": it is closed"};
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return systemError("cannot read " + m_path, errno);
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file is passed on as an empty span.
    if (size == 0)
        return use({});
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, m_fd, 0);
    if (mapped == MAP_FAILED)
        return systemError("cannot read " + m_path, errno);
    // The span is valid only during this call, as the mapping is removed right after it; `use`
    // must not keep it.
    core::Result<void> used = use({static_cast<const std::uint8_t*>(mapped), size});
    ::munmap(mapped, size);
    return used;
}

core::Error PrivateFile::discardFor(const std::string& what)
{
    const core::Error error = systemError(what, errno);  // before discard() can change errno
    discard();
    return error;
}

core::Result<std::string> PrivateFile::keep()
{
    if (m_fd < 0)
        return core::Error{"cannot keep " + m_path + ": it is closed"};
    // Synced before closing, while there is still a descriptor to sync, so the caller gets a path
    // whose contents have reached the disk.
    if (::fsync(m_fd) != 0)
        return discardFor("cannot sync " + m_path);
    // close() reports late write errors (for example on network file systems).
    if (::close(std::exchange(m_fd, -1)) != 0)
        return discardFor("cannot close " + m_path);
    // Emptying m_path is what hands the file over: the destructor then has nothing to unlink.
    return std::exchange(m_path, {});
}

core::Result<void> PrivateFile::replace(const std::string& target, mode_t mode)
{
    if (m_fd < 0)
        return core::Error{"cannot replace " + target + ": the new file is closed"};
    // fchmod, unlike open's mode, is not narrowed by the umask.
    if (::fchmod(m_fd, mode) != 0)
        return discardFor("cannot set the permissions of " + m_path);
    // The contents must be on disk before the rename, or a crash could leave the target's name
    // pointing at incomplete data.
    if (::fsync(m_fd) != 0)
        return discardFor("cannot sync " + m_path);
    // m_fd is set to -1 before the result is looked at, so a failed close is not followed by a
    // second close of the same number in discard().
    if (::close(std::exchange(m_fd, -1)) != 0)
        return discardFor("cannot close " + m_path);
    if (::rename(m_path.c_str(), target.c_str()) != 0)
        return discardFor("cannot replace " + target);
    // The file now lives under the target's name, so the old path must no longer be unlinked.
    m_path.clear();

    // The rename itself is durable only once the folder is synced.
    const std::string folder = splitPath(target).folder;
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = directory >= 0 && ::fsync(directory) == 0;
    // Saved before close(), which may overwrite errno; it is read only when opening or syncing the
    // folder failed.
    const int error = errno;
    if (directory >= 0)
        ::close(directory);
    if (!synced)
        return systemError(target + " was replaced, but its folder cannot be synced", error);
    return {};
}

core::Result<std::string> writeNewPrivateFile(const std::string& folder, std::string_view extension,
                                              std::span<const std::uint8_t> bytes)
{
    // The length is given because a plain literal would end at the NUL. A slash would point into
    // another folder, and a NUL would cut the path short when it is passed to open().
    if (extension.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return core::Error{"the file extension \"" + std::string(extension) + "\" is not a plain extension"};
    // "deb" becomes the suffix ".deb"; an empty extension adds no dot.
    core::Result<PrivateFile> file =
        PrivateFile::create(folder, "budtick-update-", extension.empty() ? "" : '.' + std::string(extension));
    if (!file)
        return file.error();
    if (core::Result<void> written = file->write(bytes); !written)
        return written.error();
    return file->keep();
}

core::Result<void> replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode)
{
    const PathParts parts = splitPath(path);
    if (parts.name.empty())
        return core::Error{"cannot replace " + path + ": it names a folder"};
    // Beside the file, so that the rename stays within one file system and is atomic.
    core::Result<PrivateFile> file = PrivateFile::create(parts.folder, '.' + parts.name + ".budtick-", ".new");
    if (!file)
        return file.error();
    if (core::Result<void> written = file->write(bytes); !written)
        return written.error();
    // The error is returned as it is, and after a failed folder sync the new contents are already
    // in place.
    return file->replace(path, mode);
}

}  // namespace budtick::updater
