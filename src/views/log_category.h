#pragma once

#include "core/log.h"

namespace budtick::views {

// The category of this module's log lines (QT_LOGGING_RULES filters by it).
inline constexpr core::log::Category LOG{"budtick.views"};

}  // namespace budtick::views
