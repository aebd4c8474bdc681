#pragma once

#include "animation_player.h"

namespace budtick::core {
class WallClock;
}

namespace budtick::face {

// The plant layer's player factory backed by the Lottie player, timed by `clock` (which must
// outlive every player it makes).
[[nodiscard]] AnimationPlayerFactory lottiePlayerFactory(const core::WallClock& clock);

}  // namespace budtick::face
