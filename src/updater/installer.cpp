#include "updater/installer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace budtick::updater {
namespace {

// The size test runs first, so a short buffer gives false instead of a read past its end: three
// bytes at offset 8 need at least 11 bytes.
bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix, std::size_t at = 0)
{
    return bytes.size() >= at + prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin() + at);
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
