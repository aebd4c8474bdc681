#pragma once

#include <memory>

#include "core/model.h"
#include "core/stores.h"
#include "core/usage_events.h"
#include "support/fakes.h"
#include "support/memory_key_value_store.h"
#include "support/recording_usage_events.h"

namespace budtick::testing {

inline core::PlantAnimationsMap testPlants()
{
    return core::buildPlantAnimationsMap([](std::string_view id) {
        return std::make_shared<const core::AnimationText>(core::Json{{"nm", std::string(id)}, {"fr", 24}});
    });
}

// The three stores over an in-memory key/value store, with fake time and sound.
struct StoreFixture {
    MemoryKeyValueStore storage;
    RecordingUsageEvents events;
    FakeClock clock;
    FakeTickSource ticks;
    FakeAlarmOutput alarms;
    core::PlantAnimationsMap plants = testPlants();
    std::unique_ptr<core::Stores> stores;

    core::Stores& open()
    {
        stores = std::make_unique<core::Stores>(core::StoreServices{&storage, events, clock, ticks, alarms, plants});
        return *stores;
    }

    // Applies a plan as the session editor does: preset, sessions, then the first session.
    void applyPlan(const std::vector<core::SessionTemplate>& plan, const std::string& presetId = "custom")
    {
        std::vector<core::Session> sessions;
        for (const auto& entry : plan)
            sessions.push_back(core::createSession(entry));
        stores->sessions.updatePreset(presetId);
        stores->sessions.updateSessions(core::normalizeStagedSessions(sessions));
        if (const auto first = stores->sessions.activeSession())
            stores->timer.setTimer(first->duration * 60, first->type);
        events.clear();
    }

    // Moves the clock and fires the tick, as one second of a running countdown.
    void tickAfterMs(std::int64_t ms)
    {
        clock.advanceMs(ms);
        ticks.fire();
    }
};

}  // namespace budtick::testing
