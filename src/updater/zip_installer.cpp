// The ZIP archives that Windows installers come in. A file of its own, so that a build that never
// unpacks one (the Linux program: an AppImage replaces itself whole) does not link libzip and the
// libraries it needs (OpenSSL's libcrypto among them) at all.
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zip.h>

#include "updater/installer.h"

namespace budtick::updater {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerExtension(std::string_view name)
{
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
    while (!name.empty()) {
        std::size_t separator = name.find_first_of("/\\");
        if (name.substr(0, separator) == "..")
            return true;
        name = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
    }
    return false;
}

struct ArchiveCloser {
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
        if (bytes.size() + static_cast<std::uint64_t>(read) > stat.size)
            return archiveError("cannot be unpacked", "an entry is longer than its recorded size");
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
    }
    if (bytes.size() != stat.size)
        return archiveError("cannot be unpacked", "an entry is shorter than its recorded size");
    return bytes;
}

}  // namespace

core::Result<ExtractedInstaller> firstInstallerInZip(std::span<const std::uint8_t> zip, std::uint64_t maxBytes)
{
    // libzip reads an empty buffer as an empty archive; a download is not one.
    if (detectInstaller(zip) != InstallerKind::Zip)
        return core::Error{"the downloaded archive is not a valid ZIP archive: no ZIP signature"};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
    if (source == nullptr) {
        core::Error failure = archiveError("cannot be read", zip_error_strerror(&error));
        zip_error_fini(&error);
        return failure;
    }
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
    InstallerKind kind = lowerExtension(chosenName) == "exe" ? InstallerKind::Exe : InstallerKind::Msi;
    return ExtractedInstaller{std::move(chosenName), kind, std::move(*bytes)};
}

}  // namespace budtick::updater
