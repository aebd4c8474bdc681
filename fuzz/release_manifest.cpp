// The release server's answer as the updater handles it: read the manifest, decide whether it
// offers a newer version for this platform (or a Windows one), and write the record the views get.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/json_text.h"
#include "updater/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace budtick;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const core::Result<updater::ReleaseManifest> manifest = updater::readReleaseManifest(body);
    if (!manifest)
        return 0;
    for (const auto& keys :
         {updater::platformKeys("linux", "x86_64", "unknown"), updater::platformKeys("windows", "x86_64", "nsis")}) {
        const auto decided = updater::decideUpdate(*manifest, "0.3.2", keys);
        if (decided && *decided)
            (void)core::toJsonText((*decided)->manifest);
    }
    return 0;
}
