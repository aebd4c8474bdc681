#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/model.h"

namespace budtick::testing {

class FakeClock final : public core::WallClock {
public:
    [[nodiscard]] std::int64_t nowMs() const override { return m_now; }
    void advanceMs(std::int64_t ms) { m_now += ms; }

private:
    std::int64_t m_now = 1'700'000'000'000;
};

inline core::AnimationDocument plantDocument(std::string_view id)
{
    std::ifstream file(std::string(BUDTICK_ASSETS_DIR) + "/plants/" + std::string(id) + ".json");
    std::ostringstream text;
    text << file.rdbuf();
    return std::make_shared<const core::Json>(core::Json::parse(text.str()));
}

inline core::AnimationDocument documentFrom(std::string_view text)
{
    return std::make_shared<const core::Json>(core::Json::parse(text));
}

}  // namespace budtick::testing
