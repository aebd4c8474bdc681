#pragma once

#include "core/log.h"

namespace budtick::storage {

// The category of this module's log lines (QT_LOGGING_RULES filters by it).
inline constexpr core::log::Category LOG{"budtick.storage"};

}  // namespace budtick::storage
