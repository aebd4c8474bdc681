#pragma once

#include <cstdint>
#include <string>

namespace budtick::core {

// "m:ss" for a countdown: minutes unpadded and unwrapped (90:00), seconds with two digits.
//
// A length is minutes × 60 in doubles and the countdown subtracts whole seconds from it, so a
// time left is either whole, whole up to the multiplication's noise (4.1 min is
// 245.99999999999997 s, 8.3 min is 498.00000000000006 s), or a true fraction (0.125 min, 7.5 s).
// Noise shows as its whole second, so both lengths above start at their own value; a true fraction
// rounds up, as the countdown completes only once nothing is left. Whatever is left above zero
// shows at least 0:01: the 8.3-minute countdown still runs for its last 6e-14 s. Values past
// 9999999:59 (a stored 1e19) show as that; NaN and negative ones as 0:00.
[[nodiscard]] std::string formatTimeLeft(double seconds);
// The whole seconds that `formatTimeLeft` shows.
[[nodiscard]] std::int64_t shownSeconds(double seconds);

}  // namespace budtick::core
