#include "face/lottie/embedded_images.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace budtick::face {
namespace {

// "data:image/<subtype>;base64," and at least one character of data. rlottie decodes from the
// first comma on, so the media type may hold no comma of its own.
bool isEmbeddedImage(std::string_view uri)
{
    constexpr std::string_view prefix = "data:image/";
    constexpr std::string_view marker = ";base64,";
    if (uri.substr(0, prefix.size()) != prefix)
        return false;
    const std::size_t subtypeEnd = uri.find(';', prefix.size());
    if (subtypeEnd == std::string_view::npos || subtypeEnd == prefix.size())
        return false;
    for (const char c : uri.substr(prefix.size(), subtypeEnd - prefix.size())) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '+' || c == '-';
        if (!allowed)
            return false;
    }
    return uri.substr(subtypeEnd, marker.size()) == marker && uri.size() > subtypeEnd + marker.size();
}

// The asset's id for a log line, kept short: the document is not ours and may hold anything.
std::string describe(const core::Json& asset, std::size_t index)
{
    const auto id = asset.find("id");
    if (id != asset.end() && id->is_string()) {
        std::string text = id->get<std::string>();
        if (text.size() > 40)
            text = text.substr(0, 40) + "…";
        return "asset \"" + text + "\"";
    }
    return "asset " + std::to_string(index);
}

core::Result<void> keepImageEmbedded(core::Json& asset, std::size_t index)
{
    const auto p = asset.find("p");
    if (p == asset.end()) {
        const auto layers = asset.find("layers");
        if (layers != asset.end() && layers->is_array())
            return {};
        return core::Error{describe(asset, index) + " is neither an embedded image nor a precomposition"};
    }
    // Checked even beside "layers": rlottie takes whichever of the two it reads last.
    if (!p->is_string() || !isEmbeddedImage(p->get_ref<const std::string&>()))
        return core::Error{describe(asset, index) + " names an image file instead of embedding the picture"};
    const auto e = asset.find("e");
    const auto u = asset.find("u");
    const bool markedEmbedded = e != asset.end() && e->is_number() && *e == 1;
    const bool noFolder = u == asset.end() || (u->is_string() && u->get_ref<const std::string&>().empty());
    // Without "e" 1 rlottie reads the data URI as a file name inside the folder "u".
    if (!markedEmbedded && !noFolder)
        return core::Error{describe(asset, index) + " places its picture in a folder"};
    asset["e"] = 1;
    asset.erase("u");
    return {};
}

}  // namespace

core::Result<void> keepImagesEmbedded(core::Json& document)
{
    if (!document.is_object())
        return {};
    const auto assets = document.find("assets");
    if (assets == document.end())
        return {};
    if (!assets->is_array())
        return core::Error{"the assets are not a list"};
    for (std::size_t index = 0; index < assets->size(); ++index) {
        core::Json& asset = (*assets)[index];
        if (!asset.is_object())
            return core::Error{"asset " + std::to_string(index) + " is not an object"};
        if (auto kept = keepImageEmbedded(asset, index); !kept)
            return kept;
    }
    return {};
}

}  // namespace budtick::face
