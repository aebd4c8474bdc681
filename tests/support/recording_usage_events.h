/*
 * Stands in for the usage event sink in tests: capture() appends a copy of each event to one list,
 * which the accessors expose until clear() empties it.
 */
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/usage_events.h"

namespace budtick::testing {

// Keeps every event in order.
class RecordingUsageEvents final : public core::UsageEvents {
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
    // Repeats are kept, so a test can check both order and count.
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

}  // namespace budtick::testing
