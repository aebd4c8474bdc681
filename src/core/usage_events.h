#pragma once

#include <string>
#include <vector>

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

// Keeps every event in order; for tests and diagnostics.
class RecordingUsageEvents final : public UsageEvents {
public:
    struct Event {
        std::string name;
        nlohmann::ordered_json properties;
    };

    void capture(const std::string& name, const nlohmann::ordered_json& properties) override
    {
        m_events.push_back({name, properties});
    }

    [[nodiscard]] const std::vector<Event>& events() const { return m_events; }
    [[nodiscard]] std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Event& event : m_events)
            result.push_back(event.name);
        return result;
    }
    void clear() { m_events.clear(); }

private:
    std::vector<Event> m_events;
};

}  // namespace budtick::core
