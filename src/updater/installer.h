#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace budtick::updater {

/// What a downloaded installer is, told by its first bytes.
enum class InstallerKind { Zip, Exe, Msi, AppImage, Unknown };

/// "PK" with a local-file, empty-archive or spanned-archive signature: Zip; "MZ": Exe; the
/// compound-file signature D0 CF 11 E0 A1 B1 1A E1: Msi; an ELF file with the AppImage type-2
/// magic ('A' 'I' 0x02 at offset 8): AppImage; anything else: Unknown.
[[nodiscard]] InstallerKind detectInstaller(std::span<const std::uint8_t> bytes);

/// The AppImage file this process runs from, when it really does: `appImage` ($APPIMAGE) names
/// an ELF file with the AppImage type-2 mark, and `runningExecutable` (/proc/self/exe) lies inside
/// the image's mount `appDir` ($APPDIR). A program started from inside another AppImage inherits
/// both variables but runs from elsewhere, and must not replace or start that other file;
/// otherwise the reason why this copy does not run from an AppImage.
[[nodiscard]] core::Result<std::filesystem::path> runningAppImage(std::string_view appImage, std::string_view appDir,
                                                                  const std::filesystem::path& runningExecutable);

/// Whether a copy that does not run from an AppImage was installed by the system's package
/// manager, and so is updated there: its executable (/proc/self/exe) lies under /usr, where the
/// package puts it, but not under /usr/local, which is the user's own. Any other copy (a build,
/// an install elsewhere) is updated by installing the new version by hand.
[[nodiscard]] bool installedByPackage(const std::filesystem::path& runningExecutable);

/// The installer taken out of a ZIP download.
struct ExtractedInstaller {
    std::string name;  // its path inside the archive, e.g. "Budtick_0.4.0_x64-setup.exe"
    InstallerKind kind;  // Exe or Msi, by the extension
    std::vector<std::uint8_t> bytes;
};

/// The most an installer inside an archive may unpack to.
inline constexpr std::uint64_t MAX_INSTALLER_BYTES = std::uint64_t(1) << 30;

/// The first entry (in the archive's central directory order) whose extension is "exe" or "msi",
/// in any case, unpacked in memory (stored or deflated; its CRC-32 checked). Fails for a malformed
/// or encrypted archive, an archive with no such entry, an entry larger than `maxBytes`, and an
/// archive holding any entry whose path would leave the folder it is unpacked into (absolute, with
/// a drive letter or stream name, or with a ".." component, '/' and '\' both counting as separators).
[[nodiscard]] core::Result<ExtractedInstaller> firstInstallerInZip(std::span<const std::uint8_t> zip,
                                                                   std::uint64_t maxBytes = MAX_INSTALLER_BYTES);

/// The arguments for an .exe installer: passive, restart the program afterwards, an update, and
/// the program's own arguments: {"/P", "/R", "/UPDATE", "/ARGS", programArguments...}.
[[nodiscard]] std::vector<std::string> exeInstallerArguments(const std::vector<std::string>& programArguments);

/// A program to start and its arguments.
struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

/// msiexec installing `packagePath` passively and starting the program again with its arguments.
/// The program is "<systemRoot>\System32\msiexec.exe", or the bare "msiexec.exe" without a system root.
[[nodiscard]] Command msiCommand(std::string_view packagePath, std::optional<std::string> systemRoot,
                                 const std::vector<std::string>& programArguments);

}  // namespace budtick::updater
