#pragma once

#include <map>
#include <string>
#include <utility>

#include <QImage>

#include "face/animation_player.h"

namespace budtick::views {

// The plants' small still pictures for the history pages: each plant at the last frame of its
// bloom, drawn once per size and pixel ratio and kept, so that a paint never loads a document.
class PlantStills final {
public:
    PlantStills(const core::PlantAnimationsMap& plants, face::AnimationPlayerFactory playerFactory);

    // The plant's picture, `logicalSize` square at `devicePixelRatio`; null for a plant the
    // catalogue does not hold or whose document does not load.
    [[nodiscard]] QImage still(const std::string& plantId, int logicalSize, qreal devicePixelRatio);
    [[nodiscard]] int documentsLoaded() const { return m_loads; }

private:
    const core::PlantAnimationsMap& m_plants;
    face::AnimationPlayerFactory m_playerFactory;
    std::map<std::pair<std::string, int>, QImage> m_images;  // by plant and size in device pixels
    int m_loads = 0;
};

}  // namespace budtick::views
