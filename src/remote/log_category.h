#pragma once

#include "core/log.h"

namespace budtick::remote {

// The category of this module's log lines (QT_LOGGING_RULES filters by it).
inline constexpr core::log::Category LOG{"budtick.remote"};

}  // namespace budtick::remote
