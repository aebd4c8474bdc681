#include "time_text.h"

#include <cmath>

namespace budtick::face {

std::string formatTimeLeft(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    double whole = std::round(seconds);
    if (std::fabs(seconds - whole) > 1e-6)
        whole = std::ceil(seconds);
    const auto total = static_cast<long long>(whole);
    const long long minutes = total / 60;
    const long long rest = total % 60;
    return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace budtick::face
