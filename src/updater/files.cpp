#include "updater/files.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sodium.h>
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

std::string randomHex()
{
    static constexpr char digits[] = "0123456789abcdef";
    // sodium_init may be called any number of times, from any thread.
    if (sodium_init() < 0)
        return {};
    unsigned char random[8];
    randombytes_buf(random, sizeof random);
    std::string hex;
    for (unsigned char byte : random) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

// A file descriptor that closes itself unless it was closed on purpose.
class OpenFile {
public:
    explicit OpenFile(int fd)
        : m_fd(fd)
    {
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int fd() const { return m_fd; }
    // close() reports late write errors (for example on network file systems).
    [[nodiscard]] int close()
    {
        int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Creates a new file `prefix<random>suffix` in `folder`; answers its path.
core::Result<std::string> createExclusive(const std::string& folder, const std::string& prefix,
                                          const std::string& suffix, int& fd)
{
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string random = randomHex();
        if (random.empty())
            return core::Error{"cannot make a random file name: libsodium could not be initialised"};
        std::string path = joinPath(folder, prefix + random + suffix);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return path;
        if (errno != EEXIST)
            return systemError("cannot create a file in " + folder, errno);
    }
    return core::Error{"cannot create a file in " + folder + ": every name tried exists"};
}

core::Result<void> writeAndSync(OpenFile& file, std::span<const std::uint8_t> bytes, const std::string& path)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(file.fd(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return systemError("cannot write " + path, errno);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    if (::fsync(file.fd()) != 0)
        return systemError("cannot sync " + path, errno);
    if (file.close() != 0)
        return systemError("cannot close " + path, errno);
    return {};
}

}  // namespace

core::Result<std::string> writeNewPrivateFile(const std::string& folder, std::string_view extension,
                                              std::span<const std::uint8_t> bytes)
{
    if (extension.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return core::Error{"the file extension \"" + std::string(extension) + "\" is not a plain extension"};
    int fd = -1;
    auto path = createExclusive(folder, "budtick-update-", extension.empty() ? "" : '.' + std::string(extension), fd);
    if (!path)
        return path.error();
    OpenFile file(fd);
    if (auto written = writeAndSync(file, bytes, *path); !written) {
        ::unlink(path->c_str());
        return written.error();
    }
    return path;
}

core::Result<void> replaceFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode)
{
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return core::Error{"cannot replace " + path + ": it names a folder"};

    // Beside the file, so that the rename stays within one file system and is atomic.
    int fd = -1;
    auto temporary = createExclusive(folder, '.' + name + ".budtick-", ".new", fd);
    if (!temporary)
        return temporary.error();
    OpenFile file(fd);
    auto fail = [&](core::Error error) {
        ::unlink(temporary->c_str());
        return error;
    };
    // fchmod, unlike open's mode, is not narrowed by the umask.
    if (::fchmod(file.fd(), mode) != 0)
        return fail(systemError("cannot set the permissions of " + *temporary, errno));
    if (auto written = writeAndSync(file, bytes, *temporary); !written)
        return fail(written.error());
    if (::rename(temporary->c_str(), path.c_str()) != 0)
        return fail(systemError("cannot replace " + path, errno));

    // The rename itself is durable only once the folder is synced.
    OpenFile directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.fd() < 0 || ::fsync(directory.fd()) != 0)
        return systemError(path + " was replaced, but its folder cannot be synced", errno);
    return {};
}

}  // namespace budtick::updater
