#include "plant_stills.h"

#include <cmath>

namespace budtick::views {

PlantStills::PlantStills(const core::PlantAnimationsMap& plants, face::AnimationPlayerFactory playerFactory)
    : m_plants(plants)
    , m_playerFactory(std::move(playerFactory))
{
}

QImage PlantStills::still(const std::string& plantId, int logicalSize, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int pixels = static_cast<int>(std::lround(logicalSize * ratio));
    const auto key = std::make_pair(plantId, pixels);
    if (const auto found = m_images.find(key); found != m_images.end())
        return found->second;
    QImage image;
    const core::PlantAnimation* plant = m_plants.find(plantId);
    if (plant && m_playerFactory) {
        ++m_loads;
        if (const std::unique_ptr<face::AnimationPlayer> player = m_playerFactory(plant->animationData);
            player && player->isReady()) {
            // The bloom ends on the last frame; the player stops there.
            player->goToAndStop(player->totalFrames());
            image = player->render(QSize(logicalSize, logicalSize), ratio);
        }
    }
    // A miss is kept too: a plant that cannot be drawn is not tried again at every paint.
    m_images.emplace(key, image);
    return image;
}

}  // namespace budtick::views
