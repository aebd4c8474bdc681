#pragma once

#include <cstdint>

#include "core/clock.h"

namespace budtick::testing {

// The one fake wall clock of the tests: it stands still until the test moves it.
class FakeClock final : public core::WallClock {
public:
    [[nodiscard]] std::int64_t nowMs() const override { return m_now; }
    void advanceMs(std::int64_t ms) { m_now += ms; }
    void set(std::int64_t ms) { m_now = ms; }

private:
    std::int64_t m_now = 1'700'000'000'000;
};

}  // namespace budtick::testing
