#pragma once

#include <string>

#include "core/commands.h"
#include "core/model.h"

namespace budtick::core {
class UsageEvents;
}

namespace budtick::sync {

inline constexpr int MINI_TIMER_WIDTH = 195;
inline constexpr int MINI_TIMER_HEIGHT = 225;
inline constexpr int MINI_TIMER_MIN_WIDTH = 175;
inline constexpr int MINI_TIMER_MIN_HEIGHT = 200;
inline constexpr int MINI_TIMER_MARGIN = 20;  // from the work area's right and bottom edges

struct WindowPosition {
    int x = 0;
    int y = 0;
    bool operator==(const WindowPosition&) const = default;
};

// Where the mini window's top-left corner goes, in logical pixels, from the answer to
// "window:current-monitor" (a work area in physical pixels and the factor that turns logical
// pixels into them): 20 px in from the bottom-right corner of the work area; (0, 0) without a
// monitor.
[[nodiscard]] WindowPosition miniTimerPosition(const core::Json& monitor);

// Whether window `label` is open, as `fromLabel` may ask.
[[nodiscard]] bool isWindowOpen(core::Commands& commands, const std::string& fromLabel, const std::string& label);

// Opens the mini window next to the monitor corner of window `fromLabel`; a failure (a mini window
// that is already open, say) is ignored.
void openMiniTimer(core::Commands& commands, const std::string& fromLabel);
// Closes the mini window when it is open and opens it otherwise, recording "mini-timer-toggled".
void toggleMiniTimer(core::Commands& commands, const std::string& fromLabel, core::UsageEvents& events);

}  // namespace budtick::sync
