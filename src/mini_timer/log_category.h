#pragma once

#include "core/log.h"

namespace budtick::mini_timer {

// The category of this module's log lines (QT_LOGGING_RULES filters by it).
inline constexpr core::log::Category LOG{"budtick.mini_timer"};

}  // namespace budtick::mini_timer
