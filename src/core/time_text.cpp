#include "time_text.h"

#include <algorithm>
#include <cmath>

namespace budtick::core {
namespace {

constexpr double MAX_SHOWN_SECONDS = 9'999'999.0 * 60 + 59;
// Larger than the noise of minutes × 60 for any length below 2^30 s (34 years); no duration
// typed with a few decimals has a true fraction this small.
constexpr double NOISE = 1e-6;

}  // namespace

std::int64_t shownSeconds(double seconds)
{
    if (!(seconds > 0))  // also NaN
        return 0;
    double whole = std::round(seconds);
    if (std::fabs(seconds - whole) > NOISE)
        whole = std::ceil(seconds);
    whole = std::clamp(whole, 1.0, MAX_SHOWN_SECONDS);  // in range for the conversion below
    return static_cast<std::int64_t>(whole);
}

std::string formatTimeLeft(double seconds)
{
    const auto total = static_cast<long long>(shownSeconds(seconds));
    const long long minutes = total / 60;
    const long long rest = total % 60;
    return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace budtick::core
