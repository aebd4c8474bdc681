#include "face/lottie/loaded_animation.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include <rlottie.h>

#include "face/lottie/embedded_images.h"
#include "face/lottie/time_stretch.h"

namespace budtick::face {

namespace {

// rlottie joins this folder, an asset's "u" and its "p" into the path of an image file. Documents
// reach rlottie with every picture embedded (keepImagesEmbedded), so there is no file to look for;
// should one slip through all the same, no path under this folder can be opened. (An empty folder
// would not do: rlottie turns it into " ", a folder relative to the working folder.)
const std::string NO_RESOURCE_FOLDER = "/dev/null/";

std::optional<double> finiteNumber(const core::Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The frame rate and length of the original document; rlottie's own totalFrame() is truncated
// to whole frames, so it is not asked.
std::optional<Timeline> readTimeline(const core::Json& document)
{
    if (!document.is_object())
        return std::nullopt;
    const auto fr = finiteNumber(document, "fr");
    const auto ip = finiteNumber(document, "ip");
    const auto op = finiteNumber(document, "op");
    const auto w = finiteNumber(document, "w");
    const auto h = finiteNumber(document, "h");
    const auto layers = document.find("layers");
    if (!fr || !ip || !op || !w || !h || layers == document.end() || !layers->is_array())
        return std::nullopt;
    const double frames = *op - *ip;
    if (!(*fr > 0) || !(frames > 0) || !(*w >= 1) || !(*h >= 1))
        return std::nullopt;
    // rlottie counts frames in an int; every stretched frame of the document must fit.
    constexpr double largestFrame = std::numeric_limits<int>::max() / TIME_STRETCH;
    if (std::abs(*ip) >= largestFrame || std::abs(*op) >= largestFrame)
        return std::nullopt;
    const double seconds = frames / *fr;
    if (!std::isfinite(seconds) || !(seconds > 0))
        return std::nullopt;
    return Timeline{*fr, frames};
}

}  // namespace

LoadedAnimation::LoadedAnimation() = default;

LoadedAnimation::LoadedAnimation(Timeline timeline, std::unique_ptr<rlottie::Animation> animation)
    : timeline(timeline)
    , animation(std::move(animation))
{
}

LoadedAnimation::LoadedAnimation(LoadedAnimation&&) noexcept = default;
LoadedAnimation& LoadedAnimation::operator=(LoadedAnimation&&) noexcept = default;
LoadedAnimation::~LoadedAnimation() = default;

namespace {

// `document` is stretched and its pictures made ready where it stands.
core::Result<LoadedAnimation> loadInPlace(core::Json& document, const Timeline& timeline)
{
    std::unique_ptr<rlottie::Animation> animation;
    try {
        stretchTime(document);
        if (const core::Result<void> embedded = keepImagesEmbedded(document); !embedded)
            return core::Error{"refusing the animation: " + embedded.error().message};
        // Invalid UTF-8 in names must not stop the dump; rlottie never reads them.
        std::string text = document.dump(-1, ' ', false, core::Json::error_handler_t::replace);
        core::Json().swap(document);  // rlottie's parse needs the memory more
        // No model cache: it is keyed by name, and every load here is its own document.
        animation = rlottie::Animation::loadFromData(std::move(text), std::string(), NO_RESOURCE_FOLDER, false);
    } catch (const std::exception& error) {
        return core::Error{std::string("cannot prepare the animation: ") + error.what()};
    }
    if (!animation || animation->totalFrame() == 0)
        return core::Error{"rlottie refused the animation"};
    return LoadedAnimation{timeline, std::move(animation)};
}

}  // namespace

core::Result<LoadedAnimation> loadAnimation(const core::Json& document)
{
    const std::optional<Timeline> timeline = readTimeline(document);
    if (!timeline)
        return core::Error{"not a playable animation: missing or zero frame rate, length or size"};
    try {
        core::Json copy = document;
        return loadInPlace(copy, *timeline);
    } catch (const std::exception& error) {
        return core::Error{std::string("cannot prepare the animation: ") + error.what()};
    }
}

core::Result<LoadedAnimation> loadAnimation(const core::AnimationText& document)
{
    try {
        core::Json read = document.json();
        const std::optional<Timeline> timeline = readTimeline(read);
        if (!timeline)
            return core::Error{"not a playable animation: missing or zero frame rate, length or size"};
        return loadInPlace(read, *timeline);
    } catch (const std::exception& error) {
        return core::Error{std::string("cannot prepare the animation: ") + error.what()};
    }
}

}  // namespace budtick::face
