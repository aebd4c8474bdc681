#pragma once

#include <cstdint>

#include "core/clock.h"

namespace budtick::testing {

// The one fake wall clock of the tests: it stands still until the test moves it.
class FakeClock final : public core::WallClock {
public:
    [[nodiscard]] std::int64_t nowMs() const override { return m_now; }
    // A fixed offset (UTC unless set), whatever the machine's time zone.
    [[nodiscard]] int utcOffsetSeconds(std::int64_t) const override { return m_offset; }
    void advanceMs(std::int64_t ms) { m_now += ms; }
    void set(std::int64_t ms) { m_now = ms; }
    void setUtcOffsetSeconds(int seconds) { m_offset = seconds; }

private:
    std::int64_t m_now = 1'700'000'000'000;
    int m_offset = 0;
};

}  // namespace budtick::testing
