/*
 * Drives StagedPlan, a staged copy of a session plan, and checks what each edit does to its list
 * and to the selected preset id. A plan starts from a given list or, through fromStore, from the
 * live plan. Edits stay on the staged side until apply writes them to the session store and loads
 * the first session into the timer; deleting a custom preset is the exception and reaches the
 * store at once. Calls that need custom presets are handed the current list, so a test passes the
 * store's list or an empty one.
 */
#include "core/staged_plan.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "core/json_text.h"
#include "core/session_store.h"
#include "core/timer_store.h"

#include "support/store_fixture.h"

namespace budtick::core {
namespace {

using testing::StoreFixture;

const std::vector<Preset> NO_CUSTOM_PRESETS;

std::vector<std::string> idsOf(const std::vector<Session>& sessions)
{
    std::vector<std::string> ids;
    for (const Session& session : sessions)
        ids.push_back(session.id);
    return ids;
}

// Follows one typed duration through the staged list, the normalized list and the stores. Minutes
// become seconds only in the timer, so 2.5 stays 2.5 in the session and becomes 150 in the
// countdown.
TEST(staged_plan_test, durations_are_applied_normalized_and_in_seconds)
{
    struct Case {
        const char* typed;
        std::optional<double> minutes;
        double appliedMinutes;
    };
    // The lower bound is 0.1 minutes: 0.05 is raised to it and 0.1 itself passes. A cleared or
    // infinite entry also ends at 0.1, not at some large value, and 600 goes through unchanged.
    const Case cases[] = {
        {"cleared", std::nullopt, 0.1},
        {"0", 0.0, 0.1},
        {"-3", -3.0, 0.1},
        {"0.05", 0.05, 0.1},
        {"0.1", 0.1, 0.1},
        {"2.5", 2.5, 2.5},
        {"600", 600.0, 600},
        {"infinite", INFINITY, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        StoreFixture f;
        Stores& s = f.open();
        StagedPlan plan({}, "custom");
        ASSERT_TRUE(plan.addSession("break", NO_CUSTOM_PRESETS));
        const std::string id = plan.stagedSessions()[0].id;
        plan.changeDuration(id, c.minutes, NO_CUSTOM_PRESETS);

        // The edit list keeps what was typed; only the normalized list is clamped.
        const double staged = plan.stagedSessions()[0].duration;
        // Cleared and infinite input are both staged as NaN. NaN is unequal even to itself, so the
        // other branch has to ask isnan and cannot compare values.
        if (c.minutes && std::isfinite(*c.minutes))
            EXPECT_EQ(staged, *c.minutes);
        else
            EXPECT_TRUE(std::isnan(staged));
        EXPECT_EQ(plan.normalized()->at(0).duration, c.appliedMinutes);

        plan.apply(s.sessions, s.timer);
        EXPECT_EQ((*s.sessions.sessions())[0].duration, c.appliedMinutes);
        EXPECT_DOUBLE_EQ(s.timer.sessionLength(), c.appliedMinutes * 60);
        EXPECT_EQ(s.timer.timeLeft(), s.timer.sessionLength());
        EXPECT_EQ(s.timer.type(), "break");
    }
}

TEST(staged_plan_test, an_edit_of_a_chosen_preset_selects_custom_and_a_value_edit_to_the_same_list_does_not)
{
    using Edit = std::function<void(StagedPlan&)>;
    struct Case {
        const char* edit;
        Edit apply;
        const char* selected;
    };
    // Ids are drawn anew at every load, so the table cannot spell them out; this finds one by
    // position when the edit runs. Rows capture it by reference, so it has to outlive the table.
    const auto id = [](const StagedPlan& plan, std::size_t i) { return plan.stagedSessions()[i].id; };
    // Classic holds eight sessions, so 8 is one past the last valid index and that move leaves the
    // list alone.
    const Case cases[] = {
        {"add a session", [](StagedPlan& p) { (void)p.addSession("focus", NO_CUSTOM_PRESETS); }, "custom"},
        {"remove a session", [&](StagedPlan& p) { p.removeSession(id(p, 1), NO_CUSTOM_PRESETS); }, "custom"},
        {"move a focus below a break", [](StagedPlan& p) { p.moveSession(0, 1, NO_CUSTOM_PRESETS); }, "custom"},
        {"clear a duration on the way to a new number",
         [&](StagedPlan& p) { p.changeDuration(id(p, 0), std::nullopt, NO_CUSTOM_PRESETS); }, "custom"},
        {"type 25.5", [&](StagedPlan& p) { p.changeDuration(id(p, 0), 25.5, NO_CUSTOM_PRESETS); }, "custom"},
        // Sessions are compared by duration and type, not by id.
        {"retype the same 25", [&](StagedPlan& p) { p.changeDuration(id(p, 0), 25.0, NO_CUSTOM_PRESETS); }, "classic"},
        {"move out of range", [](StagedPlan& p) { p.moveSession(0, 8, NO_CUSTOM_PRESETS); }, "classic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        StagedPlan plan({}, "custom");
        plan.choosePreset("classic", NO_CUSTOM_PRESETS);
        // The plan starts out as custom, so without this stop the rows that expect custom would
        // pass even if classic had never been selected.
        ASSERT_EQ(plan.selectedPresetId(), "classic");
        c.apply(plan);
        EXPECT_EQ(plan.selectedPresetId(), c.selected);
    }
}

// Clearing the first duration stages NaN, which differs from quick and sets custom. Typing 15 back
// makes the list equal to quick again, yet the id stays custom, so an equal list does not prove
// that its preset is selected.
TEST(staged_plan_test, the_selection_never_moves_back_to_a_preset_restored_by_hand)
{
    StagedPlan plan({}, "custom");
    plan.choosePreset("quick", NO_CUSTOM_PRESETS);
    const std::string first = plan.stagedSessions()[0].id;
    plan.changeDuration(first, std::nullopt, NO_CUSTOM_PRESETS);
    plan.changeDuration(first, 15.0, NO_CUSTOM_PRESETS);
    EXPECT_TRUE(sessionsAreEqual(*plan.normalized(), PRESET_OPTIONS[2].sessions));
    EXPECT_EQ(plan.selectedPresetId(), "custom");
}

TEST(staged_plan_test, choosing_loads_fresh_sessions_and_custom_or_an_unknown_id_empties_the_list)
{
    StagedPlan plan(std::make_shared<const std::vector<Session>>(std::vector<Session>{{"old", 12, "focus", "active"}}),
                    "custom");
    plan.choosePreset("deep", NO_CUSTOM_PRESETS);
    EXPECT_EQ(plan.selectedPresetId(), "deep");
    EXPECT_TRUE(sessionsAreEqual(plan.stagedSessions(), PRESET_OPTIONS[1].sessions));
    for (const Session& session : plan.stagedSessions()) {
        EXPECT_EQ(session.status, "upcoming");
        EXPECT_EQ(session.id.size(), 36u);
    }
    // Read out before the next load, which replaces the list these ids come from.
    const auto deepIds = idsOf(plan.stagedSessions());
    plan.choosePreset("deep", NO_CUSTOM_PRESETS);
    EXPECT_NE(idsOf(plan.stagedSessions()), deepIds) << "every load draws new ids";

    plan.choosePreset("custom", NO_CUSTOM_PRESETS);
    EXPECT_TRUE(plan.stagedSessions().empty());
    EXPECT_EQ(plan.selectedPresetId(), "custom");

    plan.choosePreset("gone", NO_CUSTOM_PRESETS);
    EXPECT_TRUE(plan.stagedSessions().empty());
    // An unknown id resolves to no preset and gives null, so a caller has to test the result
    // before using it.
    EXPECT_EQ(plan.selectedPreset(NO_CUSTOM_PRESETS), nullptr);
}

TEST(staged_plan_test, grows_to_ten_sessions_and_no_further)
{
    StagedPlan plan({}, "custom");
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(plan.addSession(i % 2 ? "break" : "focus", NO_CUSTOM_PRESETS));
    // The two calls must agree at the limit: canAddSession reports it beforehand, and addSession
    // refuses by returning false and leaves the ten sessions as they are.
    EXPECT_FALSE(plan.canAddSession());
    EXPECT_FALSE(plan.addSession("focus", NO_CUSTOM_PRESETS));
    EXPECT_EQ(plan.stagedSessions().size(), MAX_STAGED_SESSIONS);
    EXPECT_EQ(plan.stagedSessions()[1].duration, 5);
    EXPECT_EQ(plan.stagedSessions()[1].type, "break");

    plan.removeSession(plan.stagedSessions()[3].id, NO_CUSTOM_PRESETS);
    EXPECT_TRUE(plan.addSession("break", NO_CUSTOM_PRESETS));
    EXPECT_EQ(plan.stagedSessions().back().duration, 5);
}

TEST(staged_plan_test, starts_from_the_live_plan_and_its_preset_unless_they_no_longer_match)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(PRESET_OPTIONS[2].sessions, "quick");
    StagedPlan entered = StagedPlan::fromStore(s.sessions);
    EXPECT_EQ(entered.selectedPresetId(), "quick");
    EXPECT_EQ(entered.stagedSessions(), *s.sessions.sessions()) << "ids and statuses as they are";
    EXPECT_FALSE(entered.isEditing());

    // A single focus of 25 minutes is stored under the id quick. It does not equal that preset, so
    // fromStore drops the stored id for custom.
    f.applyPlan({{25, "focus"}}, "quick");
    EXPECT_EQ(StagedPlan::fromStore(s.sessions).selectedPresetId(), "custom");
}

TEST(staged_plan_test, shares_the_live_list_until_a_change_which_leaves_the_live_plan_as_it_was)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(PRESET_OPTIONS[0].sessions, "classic");
    // live holds on to the list itself and before to its values: the pointer reveals a list that
    // was replaced, the values one that was changed in place.
    const SessionList live = s.sessions.sessions();
    const std::vector<Session> before = *live;

    StagedPlan plan = StagedPlan::fromStore(s.sessions);
    EXPECT_EQ(plan.stagedList(), live) << "a long stored plan is not copied to be looked at";
    EXPECT_EQ(plan.normalized(), live) << "nor to be shown";

    plan.moveSession(0, 1, s.sessions.customPresets());
    // After the move, index 0 holds what was second, so that session is cleared and the former
    // first one sits at index 1.
    plan.changeDuration(plan.stagedSessions()[0].id, std::nullopt, s.sessions.customPresets());
    EXPECT_EQ(*live, before);
    EXPECT_EQ(s.sessions.sessions(), live);
    EXPECT_EQ(plan.stagedSessions()[1].id, before[0].id);
    EXPECT_EQ(plan.normalized()->at(0).duration, MIN_DURATION);
    EXPECT_TRUE(std::isnan(plan.stagedSessions()[0].duration));
}

TEST(staged_plan_test, deleting_the_selected_custom_preset_empties_the_list_and_leaves_the_live_plan)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(PRESET_OPTIONS[0].sessions, "classic");
    const SessionList live = s.sessions.sessions();
    s.sessions.createCustomPreset({"mine", "Mine", "", {{40, "focus"}, {8, "break"}}, true});
    s.sessions.createCustomPreset({"other", "Other", "", {}, true});

    StagedPlan plan = StagedPlan::fromStore(s.sessions);
    plan.choosePreset("mine", s.sessions.customPresets());
    ASSERT_EQ(plan.stagedSessions().size(), 2u);
    ASSERT_NE(plan.selectedPreset(s.sessions.customPresets()), nullptr);

    // Unlike the other edits, this one is given the store and takes effect there without waiting
    // for apply. The live plan is not part of it: even its list pointer and preset id stay as they
    // were.
    plan.deleteSelectedPreset(s.sessions);
    ASSERT_EQ(s.sessions.customPresets().size(), 1u);
    EXPECT_EQ(s.sessions.customPresets()[0].id, "other");
    EXPECT_TRUE(plan.stagedSessions().empty());
    EXPECT_EQ(plan.selectedPresetId(), "custom");
    EXPECT_EQ(s.sessions.sessions(), live);
    EXPECT_EQ(s.sessions.preset(), "classic");

    // A prebuilt preset is not the editor's to delete.
    plan.choosePreset("deep", s.sessions.customPresets());
    plan.deleteSelectedPreset(s.sessions);
    EXPECT_EQ(plan.selectedPresetId(), "deep");
    EXPECT_EQ(plan.stagedSessions().size(), 6u);
    EXPECT_EQ(s.sessions.customPresets().size(), 1u);
}

TEST(staged_plan_test, a_custom_preset_changed_elsewhere_is_followed)
{
    StoreFixture f;
    Stores& s = f.open();
    s.sessions.createCustomPreset({"mine", "Mine", "", {{40, "focus"}}, true});
    StagedPlan plan({}, "custom");
    plan.choosePreset("mine", s.sessions.customPresets());

    // followPreset goes by the selected id in the list it is given, so a new name does not matter.
    s.sessions.renameCustomPreset("mine", "Renamed", "");
    plan.followPreset(s.sessions.customPresets());
    EXPECT_EQ(plan.selectedPresetId(), "mine");

    // Once the id is gone the selection falls back to custom, but the staged list is kept.
    // deleteSelectedPreset differs here, as it empties the list.
    s.sessions.deleteCustomPreset("mine");
    plan.followPreset(s.sessions.customPresets());
    EXPECT_EQ(plan.selectedPresetId(), "custom");
    EXPECT_EQ(plan.stagedSessions().size(), 1u) << "the staged list stays for the user to apply or save";
}

TEST(staged_plan_test, applying_quick_stores_its_id_and_sessions_and_loads_the_first_idle)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan({{50, "focus"}, {10, "break"}});
    s.timer.startTimer();
    f.events.clear();

    StagedPlan plan = StagedPlan::fromStore(s.sessions);
    plan.choosePreset("quick", s.sessions.customPresets());
    plan.apply(s.sessions, s.timer);

    EXPECT_EQ(f.events.names(), (std::vector<std::string>{"preset-selected", "sessions-updated"}));
    // Ids differ from run to run, so the text is put together from the staged sessions. The stored
    // first session is active and the others are upcoming, and the order of the keys is part of
    // the comparison.
    std::string expected = R"({"state":{"sessions":[)";
    const std::vector<Session>& staged = plan.stagedSessions();
    for (std::size_t i = 0; i < staged.size(); ++i) {
        expected += std::string(i ? "," : "") + R"({"id":")" + staged[i].id + R"(","duration":)"
            + formatNumber(staged[i].duration) + R"(,"type":")" + staged[i].type + R"(","status":")"
            + (i == 0 ? "active" : "upcoming") + "\"}";
    }
    expected += R"(],"activeSessionIndex":0,"customPresets":[],"preset":"quick"},"version":0})";
    EXPECT_EQ(f.storage.entries().at("sessions"), expected);
    EXPECT_EQ(s.timer.status(), TimerStatus::Idle);
    // The countdown was running on a 50 minute session. Its tick has to stop, or it would go on
    // counting down the newly loaded 15 minutes, which are the 900 seconds below.
    EXPECT_FALSE(s.timer.hasTick());
    EXPECT_EQ(s.timer.timeLeft(), 900);
    EXPECT_EQ(s.timer.type(), "focus");

    // Applying again restarts the plan from its first session.
    s.sessions.startNextSession();
    plan.apply(s.sessions, s.timer);
    EXPECT_EQ(s.sessions.activeSessionIndex(), 0);
}

TEST(staged_plan_test, applying_an_edited_preset_stores_custom_and_an_empty_list_stores_an_empty_plan)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan({{50, "focus"}});

    StagedPlan plan = StagedPlan::fromStore(s.sessions);
    plan.choosePreset("classic", s.sessions.customPresets());
    // Index 7 is the last session of classic, which is why back shows the 20 after apply. The edit
    // sets the selection to custom before anything is stored.
    plan.changeDuration(plan.stagedSessions()[7].id, 20.0, s.sessions.customPresets());
    plan.apply(s.sessions, s.timer);
    EXPECT_EQ(s.sessions.preset(), "custom");
    EXPECT_EQ(s.sessions.sessions()->back().duration, 20);

    plan.choosePreset("custom", s.sessions.customPresets());
    plan.apply(s.sessions, s.timer);
    EXPECT_TRUE(s.sessions.sessions()->empty());
    EXPECT_EQ(s.sessions.activeSessionIndex(), std::nullopt);
    EXPECT_EQ(s.sessions.preset(), "custom");
    // The 1500 seconds come from the previous apply, which loaded the first 25 minutes of classic
    // in place of the 50 minute session.
    EXPECT_EQ(s.timer.timeLeft(), 1500) << "an empty plan loads nothing; the timer page clears the countdown";
}

}  // namespace
}  // namespace budtick::core
