#include "clock.h"

#include <ctime>

namespace budtick::core {

int WallClock::utcOffsetSeconds(std::int64_t utcMs) const
{
    const auto seconds = static_cast<std::time_t>(utcMs >= 0 ? utcMs / 1000 : (utcMs - 999) / 1000);
    std::tm local{};
    if (!::localtime_r(&seconds, &local))
        return 0;
    return static_cast<int>(local.tm_gmtoff);
}

}  // namespace budtick::core
