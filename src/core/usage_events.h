#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace budtick::core {

// The one call through which stores and views report what the user does. It returns at once
// and never fails towards its caller.
class UsageEvents {
public:
    virtual ~UsageEvents() = default;
    virtual void capture(const std::string& name, const nlohmann::ordered_json& properties) = 0;
};

// Drops every event; used until a sending client is configured.
class NullUsageEvents final : public UsageEvents {
public:
    void capture(const std::string&, const nlohmann::ordered_json&) override {}
};

}  // namespace budtick::core
