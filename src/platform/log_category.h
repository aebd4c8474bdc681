#pragma once

#include "core/log.h"

namespace budtick::platform {

// The category of this module's log lines (QT_LOGGING_RULES filters by it).
inline constexpr core::log::Category LOG{"budtick.platform"};

}  // namespace budtick::platform
