/*
 * Checks how the session store moves through a plan, which events it raises and how it manages
 * custom presets. A plan enters through updateSessions(), startNextSession() moves the active mark
 * along until the plan is complete, and resetSessions() starts it over. The active index has no
 * value when the plan is empty or complete. The event list in the fixture keeps growing, so tests
 * clear it after their setup in order to see only what the next calls raise.
 */
#include "core/session_store.h"

#include <gtest/gtest.h>

#include "core/json_text.h"

#include "support/store_fixture.h"

namespace budtick::core {
namespace {

using testing::StoreFixture;

// Reduces the current list to its status words, so that a whole plan can be compared at once.
std::vector<std::string> statuses(const SessionStore& store)
{
    std::vector<std::string> result;
    for (const Session& session : *store.sessions())
        result.push_back(session.status);
    return result;
}

// Turns a preset's templates into sessions of their own, the form updateSessions() takes.
std::vector<Session> planOf(const Preset& preset)
{
    std::vector<Session> sessions;
    for (const auto& entry : preset.sessions)
        sessions.push_back(createSession(entry));
    return sessions;
}

TEST(session_store_test, update_sessions_marks_the_first_active_and_reports_what_was_passed_in)
{
    StoreFixture f;
    SessionStore& store = f.open().sessions;
    int changes = 0;
    store.changed.connect([&] { ++changes; });

    // The statuses passed in do not matter to the store: "a" arrives as done and becomes active,
    // "b" arrives as active and becomes upcoming. The event below still reports them as they were
    // passed.
    store.updateSessions({{"a", 25, "focus", "done"}, {"b", 5, "break", "active"}, {"c", 25, "focus", "upcoming"}});
    EXPECT_EQ(statuses(store), (std::vector<std::string>{"active", "upcoming", "upcoming"}));
    EXPECT_EQ(store.activeSessionIndex(), 0);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(f.events.events().size(), 1u);
    EXPECT_EQ(f.events.events()[0].name, "sessions-updated");
    EXPECT_EQ(
        toJsonText(f.events.events()[0].properties),
        R"({"sessionCount":3,"sessions":[{"type":"focus","duration":25,"status":"done"},)"
        R"({"type":"break","duration":5,"status":"active"},{"type":"focus","duration":25,"status":"upcoming"}]})");

    // An empty plan is accepted and reported too, but has no active session, so the index is empty
    // rather than 0.
    store.updateSessions({});
    EXPECT_TRUE(store.sessions()->empty());
    EXPECT_EQ(store.activeSessionIndex(), std::nullopt);
    EXPECT_EQ(toJsonText(f.events.events()[1].properties), R"({"sessionCount":0,"sessions":[]})");
}

TEST(session_store_test, advancing_through_classic_completes_the_plan_once)
{
    StoreFixture f;
    SessionStore& store = f.open().sessions;
    store.updateSessions(planOf(PRESET_OPTIONS[0]));
    f.events.clear();

    // Classic has eight sessions, so seven advances lead from index 0 to index 7, the last one,
    // without completing the plan.
    for (int i = 1; i <= 7; ++i) {
        // Holding the old list shows that an advance builds a new one. Code that still reads the
        // earlier list does not see it change underneath.
        const SessionList before = store.sessions();
        store.startNextSession();
        EXPECT_EQ(store.activeSessionIndex(), i);
        EXPECT_NE(store.sessions(), before) << "each advance stores a new list";
        EXPECT_EQ((*before)[static_cast<std::size_t>(i - 1)].status, "active") << "a list handed out never changes";
    }
    EXPECT_TRUE(f.events.events().empty());

    // The eighth advance has no session to go to: it marks the last one done, clears the index and
    // raises the completion event.
    store.startNextSession();
    EXPECT_EQ(store.activeSessionIndex(), std::nullopt);
    EXPECT_EQ(statuses(store), std::vector<std::string>(8, "done"));
    ASSERT_EQ(f.events.names(), std::vector<std::string>{"sessions-completed"});
    EXPECT_EQ(toJsonText(f.events.events()[0].properties), R"({"sessionCount":8,"focusSessions":4,"breakSessions":4})");

    const SessionList complete = store.sessions();
    // The same list pointer and no second event: a further call must not report the completion
    // twice.
    store.startNextSession();
    EXPECT_EQ(store.sessions(), complete) << "a complete plan is left alone";
    EXPECT_EQ(f.events.events().size(), 1u);
}

TEST(session_store_test, reset_restarts_a_complete_plan_and_leaves_an_empty_one_empty)
{
    StoreFixture f;
    SessionStore& store = f.open().sessions;
    store.resetSessions();
    EXPECT_EQ(store.activeSessionIndex(), std::nullopt);

    store.updateSessions({{"a", 1, "focus", ""}, {"b", 1, "break", ""}, {"c", 1, "focus", ""}});
    // Three advances complete the plan of three, so the reset below starts from a plan without an
    // active session.
    for (int i = 0; i < 3; ++i)
        store.startNextSession();
    ASSERT_EQ(statuses(store), std::vector<std::string>(3, "done"));
    f.events.clear();

    store.resetSessions();
    EXPECT_EQ(statuses(store), (std::vector<std::string>{"active", "upcoming", "upcoming"}));
    EXPECT_EQ(store.activeSessionIndex(), 0);
    EXPECT_EQ(store.activeSession()->id, "a");
    EXPECT_TRUE(f.events.events().empty());
}

TEST(session_store_test, custom_presets_limit_rename_fill_and_delete)
{
    StoreFixture f;
    SessionStore& store = f.open().sessions;
    // Three presets reach the limit, so the next one is not added.
    for (const char* id : {"p1", "p2", "p3"})
        store.createCustomPreset({id, std::string("Preset ") + id, "", {}, true});
    ASSERT_EQ(store.customPresets().size(), 3u);

    f.events.clear();
    store.createCustomPreset({"p4", "Fourth", "", {}, true});
    EXPECT_EQ(store.customPresets().size(), 3u);
    // The event is raised for the fourth preset as well, so it does not prove that a preset was
    // stored.
    ASSERT_EQ(f.events.names(), std::vector<std::string>{"custom-preset-created"});
    EXPECT_EQ(toJsonText(f.events.events()[0].properties), R"({"presetName":"Fourth","presetId":"p4"})");

    const std::vector<SessionTemplate> plan = {{25, "focus"}, {5, "break"}};
    // One call fills several presets. An id that matches none is skipped and does not stop the
    // others.
    store.setCustomPresetSessions({"p1", "p3", "nope"}, plan);
    EXPECT_EQ(store.customPresets()[0].sessions, plan);
    EXPECT_TRUE(store.customPresets()[1].sessions.empty());
    EXPECT_EQ(store.customPresets()[2].sessions, plan);
    const auto before = store.customPresets();
    // Without ids nothing changes, even though a plan is given.
    store.setCustomPresetSessions({}, {{1, "focus"}});
    EXPECT_EQ(store.customPresets(), before);

    store.renameCustomPreset("p2", "Renamed", "Why");
    EXPECT_EQ(store.customPresets()[1].label, "Renamed");
    EXPECT_EQ(store.customPresets()[1].description, "Why");

    // Selected first, so that the deletion below hits the preset in use.
    store.updatePreset("p2");
    store.deleteCustomPreset("p2");
    EXPECT_EQ(store.customPresets().size(), 2u);
    EXPECT_EQ(store.customPresets()[1].id, "p3");
    EXPECT_EQ(store.preset(), "p2") << "the deleted preset's id stays selected";
    EXPECT_EQ(findPreset(CUSTOMIZE_PRESET_ID, store.customPresets()), nullptr);
}

}  // namespace
}  // namespace budtick::core
