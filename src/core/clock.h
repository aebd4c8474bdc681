#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace budtick::core {

class WallClock {
public:
    virtual ~WallClock() = default;
    // Milliseconds since the Unix epoch.
    [[nodiscard]] virtual std::int64_t nowMs() const = 0;
    // The local time's offset from UTC at an instant, in seconds east of Greenwich: the time
    // zone's rules (TZ, /etc/localtime), daylight saving time included.
    [[nodiscard]] virtual int utcOffsetSeconds(std::int64_t utcMs) const;
};

// A running repeating timer; destroying the handle stops it.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void stop() = 0;
};

// Starts repeating timers that fire on the user-interface thread. A callback may stop and
// destroy its own timer while it runs.
class TickSource {
public:
    virtual ~TickSource() = default;
    [[nodiscard]] virtual std::unique_ptr<RepeatingTimer> startRepeating(int periodMs,
                                                                         std::function<void()> onTick) = 0;
};

}  // namespace budtick::core
