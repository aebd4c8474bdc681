#pragma once

#include "core/clock.h"

namespace budtick::platform {

class SystemWallClock final : public core::WallClock {
public:
    [[nodiscard]] std::int64_t nowMs() const override;
};

// Repeating timers on the thread that starts them (the user-interface thread), driven by
// QTimer with a precise timer type so the display's second changes on time.
class QtTickSource final : public core::TickSource {
public:
    [[nodiscard]] std::unique_ptr<core::RepeatingTimer> startRepeating(int periodMs,
                                                                       std::function<void()> onTick) override;
};

}  // namespace budtick::platform
