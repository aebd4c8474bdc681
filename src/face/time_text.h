#pragma once

#include <string>

namespace budtick::face {

// "m:ss" for a countdown: minutes unpadded and unwrapped (90:00), seconds with two digits.
// Lengths that are a whole number of seconds only up to floating-point noise (4.1 minutes is
// 245.99999999999997 s) show that whole second; any other fraction is rounded up, so a running
// countdown never shows 0:00 before it completes.
[[nodiscard]] std::string formatTimeLeft(double seconds);

}  // namespace budtick::face
