#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/model.h"
#include "support/fake_clock.h"

namespace budtick::testing {

inline core::AnimationDocument plantDocument(std::string_view id)
{
    std::ifstream file(std::string(BUDTICK_ASSETS_DIR) + "/plants/" + std::string(id) + ".json");
    std::ostringstream text;
    text << file.rdbuf();
    return std::make_shared<const core::AnimationText>(core::Json::parse(text.str()));
}

inline core::AnimationDocument documentFrom(std::string_view text)
{
    return std::make_shared<const core::AnimationText>(core::Json::parse(text));
}

}  // namespace budtick::testing
