/*
 * Recognises installers by their leading bytes, works out how the running copy was installed,
 * takes an installer out of a ZIP held in memory and builds the arguments that start it.
 * firstInstallerInZip first checks the signature with detectInstaller, then walks the names of all
 * entries, and only then lets readEntry unpack the chosen one. runningAppImage applies the same
 * signature test to the file that APPIMAGE names. Expected failures come back as core::Error, and
 * nothing is kept between calls.
 */
#include "updater/installer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

#include <zip.h>

namespace budtick::updater {
namespace {

// The size test runs first, so a short buffer gives false instead of a read past its end: three
// bytes at offset 8 need at least 11 bytes.
bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix, std::size_t at = 0)
{
    return bytes.size() >= at + prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin() + at);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerExtension(std::string_view name)
{
    // Looking for the last separator or dot together keeps a dot in a folder name from counting:
    // "v1.2/setup" stops at '/' and gives nothing, while "a/Setup.EXE" gives "exe".
    std::size_t cut = name.find_last_of("/\\.");
    if (cut == std::string_view::npos || name[cut] != '.')
        return {};
    std::string extension(name.substr(cut + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), lower);
    return extension;
}

// Whether unpacking `name` could write outside the folder it is unpacked into. Windows reads
// both separators, so both are checked on every platform.
bool leavesFolder(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return true;
    if (name.find(':') != std::string_view::npos)
        return true;  // "C:…" is a drive, "a:b" a stream of another file
    // Compares whole components, so "a/../b" is caught at its second one, while "a..b/c" passes
    // because ".." is only a piece of a name there.
    while (!name.empty()) {
        std::size_t separator = name.find_first_of("/\\");
        if (name.substr(0, separator) == "..")
            return true;
        name = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
    }
    return false;
}

struct ArchiveCloser {
    // Discarding closes the archive without writing anything back, which fits an archive opened
    // only for reading.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

core::Error archiveError(const std::string& what, const char* detail)
{
    return core::Error{"the downloaded archive " + what + ": " + (detail ? detail : "unknown error")};
}

core::Result<std::vector<std::uint8_t>> readEntry(zip_t* archive, zip_uint64_t index, const std::string& name,
                                                  std::uint64_t maxBytes)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The recorded size has to be known, because it is held against `maxBytes` before unpacking
    // and against the real length afterwards.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return archiveError("cannot be read", zip_strerror(archive));
    if (stat.size > maxBytes)
        return core::Error{"the installer \"" + name + "\" in the downloaded archive is larger than "
                           + std::to_string(maxBytes) + " bytes"};
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file)
        return archiveError("cannot be unpacked", zip_strerror(archive));

    // Grown as the data arrives: the size in the directory is a claim, not a promise.
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 64 * 1024> chunk;
    while (true) {
        zip_int64_t read = zip_fread(file.get(), chunk.data(), chunk.size());
        if (read < 0)
            return archiveError("cannot be unpacked", zip_file_strerror(file.get()));
        if (read == 0)
            break;
        // Tested before the insert, so the buffer never holds more than stat.size bytes, which is
        // itself at most `maxBytes`. An entry recorded as 100 bytes that yields 101 fails here.
        if (bytes.size() + static_cast<std::uint64_t>(read) > stat.size)
            return archiveError("cannot be unpacked", "an entry is longer than its recorded size");
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
    }
    if (bytes.size() != stat.size)
        return archiveError("cannot be unpacked", "an entry is shorter than its recorded size");
    return bytes;
}

}  // namespace

InstallerKind detectInstaller(std::span<const std::uint8_t> bytes)
{
    if (startsWith(bytes, {'P', 'K', 0x03, 0x04}) || startsWith(bytes, {'P', 'K', 0x05, 0x06})
        || startsWith(bytes, {'P', 'K', 0x07, 0x08}))
        return InstallerKind::Zip;
    if (startsWith(bytes, {'M', 'Z'}))
        return InstallerKind::Exe;
    if (startsWith(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}))
        return InstallerKind::Msi;
    // Both marks are required: a plain ELF program lacks the three bytes at offset 8 and ends up
    // as Unknown.
    if (startsWith(bytes, {0x7F, 'E', 'L', 'F'}) && startsWith(bytes, {'A', 'I', 0x02}, 8))
        return InstallerKind::AppImage;
    return InstallerKind::Unknown;
}

core::Result<std::filesystem::path> runningAppImage(std::string_view appImage, std::string_view appDir,
                                                    const std::filesystem::path& runningExecutable)
{
    namespace fs = std::filesystem;
    if (appImage.empty())
        return core::Error{"it was not started from an AppImage"};
    const std::string named(appImage);
    if (appDir.empty())
        return core::Error{"APPIMAGE names " + named + " but APPDIR is not set"};
    std::error_code error;
    const fs::path mount = fs::canonical(fs::path(appDir), error);
    // Skipped when the mount could not be resolved, since a second call that succeeds would clear
    // `error` and hide the first failure.
    const fs::path self = error ? fs::path() : fs::canonical(runningExecutable, error);
    // Walks both paths component by component. For the mount "/tmp/m" and the program
    // "/tmp/m/usr/bin/x", `end` reaches the mount's end and `inside` stands at "usr". "/tmp/mx/y"
    // already differs at "mx", which a plain text prefix test would miss. A program path equal to
    // the mount is refused, as nothing is left below it.
    const auto [end, inside] = std::mismatch(mount.begin(), mount.end(), self.begin(), self.end());
    if (error || mount.empty() || end != mount.end() || inside == self.end())
        return core::Error{"APPIMAGE names " + named + ", but this program does not run from that image's mount"};
    std::array<char, 16> head{};
    std::ifstream file(named, std::ios::binary);
    // A file that cannot be opened or is shorter than 16 bytes needs no check of its own: gcount()
    // tells how many bytes really came in, and detectInstaller judges just those.
    file.read(head.data(), head.size());
    // The result has symbolic links resolved, so the caller gets the real file even when APPIMAGE
    // names a link.
    const fs::path image = fs::canonical(fs::path(named), error);
    if (error || !fs::is_regular_file(image)
        || detectInstaller(
               {reinterpret_cast<const std::uint8_t*>(head.data()), static_cast<std::size_t>(file.gcount())})
            != InstallerKind::AppImage)
        return core::Error{"APPIMAGE names " + named + ", which is not an AppImage"};
    return image;
}

bool installedByPackage(const std::filesystem::path& runningExecutable)
{
    // "/", "usr", a folder other than "local", and at least the program's name below it.
    std::vector<std::string> parts;
    // Works on the text of the path alone: ".." is folded, but links are not followed.
    // "/usr/bin/app" splits into "/", "usr", "bin" and "app", just the four parts needed;
    // "/usr/app" has three and does not count.
    for (const std::filesystem::path& part : runningExecutable.lexically_normal())
        parts.push_back(part.string());
    return parts.size() >= 4 && parts[0] == "/" && parts[1] == "usr" && parts[2] != "local";
}

core::Result<ExtractedInstaller> firstInstallerInZip(std::span<const std::uint8_t> zip, std::uint64_t maxBytes)
{
    // libzip reads an empty buffer as an empty archive; a download is not one.
    if (detectInstaller(zip) != InstallerKind::Zip)
        return core::Error{"the downloaded archive is not a valid ZIP archive: no ZIP signature"};
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads from `zip` without freeing it, so
    // those bytes must stay alive until the archive is closed.
    zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
    if (source == nullptr) {
        core::Error failure = archiveError("cannot be read", zip_error_strerror(&error));
        zip_error_fini(&error);
        return failure;
    }
    // On success the archive takes over `source` and frees it when closed. On failure it still
    // belongs to this function, which is why only that branch calls zip_source_free.
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        zip_source_free(source);
        core::Error failure = archiveError("is not a valid ZIP archive", zip_error_strerror(&error));
        zip_error_fini(&error);
        return failure;
    }
    zip_error_fini(&error);

    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::optional<zip_uint64_t> chosen;
    std::string chosenName;
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names are the bytes as stored, with no character set conversion before the path
        // check.
        const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (raw == nullptr)
            return archiveError("cannot be read", zip_strerror(archive.get()));
        std::string name(raw);
        // One unsafe path refuses the whole archive: it was not made by our release build.
        if (leavesFolder(name))
            return core::Error{"the downloaded archive holds an entry whose path leaves the folder it is unpacked "
                               "into: \""
                               + name + '"'};
        std::string extension = lowerExtension(name);
        // `!chosen` keeps the first match, yet the loop runs on so that later names are checked
        // too. name.back() is valid because leavesFolder has already refused an empty name.
        if (!chosen && name.back() != '/' && (extension == "exe" || extension == "msi")) {
            chosen = static_cast<zip_uint64_t>(i);
            chosenName = std::move(name);
        }
    }
    if (!chosen)
        return core::Error{"the downloaded archive holds no .exe or .msi installer"};

    auto bytes = readEntry(archive.get(), *chosen, chosenName, maxBytes);
    if (!bytes)
        return bytes.error();
    // Worked out before `chosenName` is moved into the result. The loop accepted only two
    // extensions, so whatever is not "exe" is "msi".
    InstallerKind kind = lowerExtension(chosenName) == "exe" ? InstallerKind::Exe : InstallerKind::Msi;
    return ExtractedInstaller{std::move(chosenName), kind, std::move(*bytes)};
}

std::vector<std::string> exeInstallerArguments(const std::vector<std::string>& programArguments)
{
    // The program's own arguments follow "/ARGS" as separate elements; with none, the list simply
    // ends there.
    std::vector<std::string> arguments = {"/P", "/R", "/UPDATE", "/ARGS"};
    arguments.insert(arguments.end(), programArguments.begin(), programArguments.end());
    return arguments;
}

Command msiCommand(std::string_view packagePath, std::optional<std::string> systemRoot,
                   const std::vector<std::string>& programArguments)
{
    std::string joined;
    for (std::size_t i = 0; i < programArguments.size(); ++i)
        joined += (i == 0 ? "" : " ") + programArguments[i];
    return Command{
        systemRoot ? *systemRoot + "\\System32\\msiexec.exe" : std::string("msiexec.exe"),
        {"/i", std::string(packagePath), "/passive", "/promptrestart", "AUTOLAUNCHAPP=True",
         "LAUNCHAPPARGS=\"" + joined + '"'},
    };
}

}  // namespace budtick::updater
