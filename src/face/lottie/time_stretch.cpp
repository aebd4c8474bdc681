#include "face/lottie/time_stretch.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

namespace budtick::face {

namespace {

// Products like 49.3 × 100 come out as 4930.000000000001; snapping to a millionth of a
// stretched frame keeps whole key times whole without touching genuine fractions.
constexpr double SNAP = 1e6;

void stretchNumber(core::Json& value)
{
    if (value.is_number_integer()) {
        const auto whole = value.get<std::int64_t>();
        constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
        if (whole > -limit && whole < limit) {
            value = whole * static_cast<std::int64_t>(TIME_STRETCH);
            return;
        }
    }
    if (value.is_number()) {
        const double stretched = value.get<double>() * TIME_STRETCH;
        const double snapped = std::round(stretched * SNAP) / SNAP;
        value = std::isfinite(snapped) ? snapped : stretched;
    }
}

void stretchMember(core::Json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it != object.end())
        stretchNumber(*it);
}

// Key frames sit in `k` arrays of objects, each with its time in `t`. The values, easing
// handles (`i`/`o`) and tangents (`ti`/`to`) next to it are not times. A gradient's `t` is its
// type and is never inside a `k` array.
void stretchKeyTimes(core::Json& node)
{
    if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            if (key == "k" && value.is_array()) {
                for (auto& keyframe : value) {
                    if (keyframe.is_object())
                        stretchMember(keyframe, "t");
                }
            }
            stretchKeyTimes(value);
        }
    } else if (node.is_array()) {
        for (auto& element : node)
            stretchKeyTimes(element);
    }
}

void stretchLayers(core::Json& owner)
{
    const auto layers = owner.find("layers");
    if (layers == owner.end() || !layers->is_array())
        return;
    for (auto& layer : *layers) {
        if (!layer.is_object())
            continue;
        stretchMember(layer, "ip");
        stretchMember(layer, "op");
        stretchMember(layer, "st");
        // `tm` (time remap) holds seconds, which a stretched frame rate already turns into
        // stretched frames; only its key times move, like every other property's.
        stretchKeyTimes(layer);
    }
}

}  // namespace

core::Json timeStretched(const core::Json& document)
{
    core::Json stretched = document;
    stretchTime(stretched);
    return stretched;
}

void stretchTime(core::Json& stretched)
{
    if (!stretched.is_object())
        return;

    stretchMember(stretched, "fr");
    stretchMember(stretched, "ip");
    stretchMember(stretched, "op");
    stretchLayers(stretched);

    const auto assets = stretched.find("assets");
    if (assets != stretched.end() && assets->is_array()) {
        for (auto& asset : *assets) {
            if (asset.is_object())
                stretchLayers(asset);
        }
    }

    const auto markers = stretched.find("markers");
    if (markers != stretched.end() && markers->is_array()) {
        for (auto& marker : *markers) {
            if (!marker.is_object())
                continue;
            stretchMember(marker, "tm");
            stretchMember(marker, "dr");
        }
    }
}

std::int64_t stretchedFrame(double frame) { return std::llround(frame * TIME_STRETCH); }

}  // namespace budtick::face
