// A downloaded installer as the updater handles it: told by its first bytes, and when it is a ZIP
// archive, the installer taken out of it. An installer taken out must be what it claims.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "updater/installer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace budtick::updater;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)detectInstaller(bytes);
    const auto extracted = firstInstallerInZip(bytes);
    if (!extracted)
        return 0;
    // The kind follows the name's extension, in any case.
    std::string extension =
        extracted->name.substr(extracted->name.size() - std::min<std::size_t>(4, extracted->name.size()));
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool exe = extracted->kind == InstallerKind::Exe && extension == ".exe";
    const bool msi = extracted->kind == InstallerKind::Msi && extension == ".msi";
    if (!exe && !msi) {
        std::fprintf(stderr, "an installer taken out of a ZIP archive is not an .exe or .msi: \"%s\"\n",
                     extracted->name.c_str());
        std::abort();
    }
    return 0;
}
