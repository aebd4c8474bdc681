#pragma once

#include <string_view>

#include "core/result.h"

namespace budtick::updater {

/// Checks an RFC 3339 date-time: full-date "T" full-time, e.g. "2026-02-28T09:30:00.25+01:00".
/// Seconds are required, the fraction optional, the offset "Z" or ±hh:mm; 't' and 'z' may be lower
/// case. Month and day ranges (leap years included), hours < 24, minutes < 60 and seconds <= 60
/// (a leap second) are checked. The error says what is wrong, e.g. "day 30 is out of range".
[[nodiscard]] core::Result<void> checkRfc3339DateTime(std::string_view text);

}  // namespace budtick::updater
