#pragma once

#include "face/animation_player.h"

namespace budtick::core {
struct Stores;
}
namespace budtick::sync {
class ThemeProvider;
}

namespace budtick::views {

// What the main window's views read and call: the stores, the theme, and the plant player.
struct ViewContext {
    core::Stores& stores;
    sync::ThemeProvider& theme;
    face::AnimationPlayerFactory playerFactory;
};

}  // namespace budtick::views
