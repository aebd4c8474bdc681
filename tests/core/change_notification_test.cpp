/*
 * Runs one store operation per case and counts the change signals that the timer, sessions and
 * settings stores send meanwhile. Each case gets its own fixture with a two-session plan, connects
 * a counter to each store, runs the action and compares the exact counts. The counters are
 * connected after the plan is applied, so signals from the setup do not count.
 */
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/store_fixture.h"

namespace budtick::testing {
namespace {

// How many change notifications each store sends for one operation: views repaint and the
// window sync publishes on each, so an extra one costs work and a missing one leaves a view stale.
struct NotificationCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    std::string name;
    // Takes the whole fixture and not just the stores, because some cases also have to move time
    // on with tickAfterMs.
    std::function<void(StoreFixture&)> action;
    int timer;
    int sessions;
    int settings;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NotificationCase; without it a failure would print the struct's raw bytes.
void PrintTo(const NotificationCase& c, std::ostream* out) { *out << c.name; }

class change_notification_test : public ::testing::TestWithParam<NotificationCase> {};

TEST_P(change_notification_test, each_operation_notifies_the_stores_it_changes)
{
    StoreFixture fixture;
    core::Stores& stores = fixture.open();
    fixture.applyPlan({{25, "focus"}, {5, "break"}});
    int timer = 0;
    int sessions = 0;
    int settings = 0;
    stores.timer.changed.connect([&] { ++timer; });
    stores.sessions.changed.connect([&] { ++sessions; });
    stores.settings.changed.connect([&] { ++settings; });

    GetParam().action(fixture);
    EXPECT_EQ(timer, GetParam().timer);
    EXPECT_EQ(sessions, GetParam().sessions);
    EXPECT_EQ(settings, GetParam().settings);
}

// Needs a fixture that has been opened: the test body calls open() before it runs an action.
core::Stores& storesOf(StoreFixture& f) { return *f.stores; }

// The three numbers that end each case are the timer, sessions and settings counts, in that order.
INSTANTIATE_TEST_SUITE_P(
    stores, change_notification_test,
    ::testing::Values(
        NotificationCase{"setTimer", [](StoreFixture& f) { storesOf(f).timer.setTimer(60, "focus"); }, 1, 0, 0},
        NotificationCase{"clearTimer", [](StoreFixture& f) { storesOf(f).timer.clearTimer(); }, 1, 0, 0},
        // The state, then the note of the new tick handle: two saves, two notifications.
        NotificationCase{"startTimer", [](StoreFixture& f) { storesOf(f).timer.startTimer(); }, 2, 0, 0},
        NotificationCase{"pauseTimer", [](StoreFixture& f) { storesOf(f).timer.pauseTimer(); }, 1, 0, 0},
        NotificationCase{"resetTimer", [](StoreFixture& f) { storesOf(f).timer.resetTimer(); }, 1, 0, 0},
        NotificationCase{"tick",
                         [](StoreFixture& f) {
                             // Starting sends 2 and the one-second tick 1, which makes the 3
                             // expected.
                             storesOf(f).timer.startTimer();
                             f.tickAfterMs(1000);
                         },
                         3, 0, 0},
        // Completed at zero, then the next session loaded: the plan advances once.
        NotificationCase{"completion",
                         [](StoreFixture& f) {
                             // One second is left, so a single tick of 1000 ms finishes the
                             // session. Setting sends 1 and starting 2, which leaves 2 of the 5
                             // for completing and loading the next session.
                             storesOf(f).timer.setTimer(1, "focus");
                             storesOf(f).timer.startTimer();
                             f.tickAfterMs(1000);
                         },
                         5, 1, 0},
        NotificationCase{"goToNextSession", [](StoreFixture& f) { (void)storesOf(f).timer.goToNextSession(); }, 1, 1,
                         0},
        NotificationCase{"resetSessionsAndTimer", [](StoreFixture& f) { storesOf(f).timer.resetSessionsAndTimer(); }, 1,
                         1, 0},
        NotificationCase{"updatePreset", [](StoreFixture& f) { storesOf(f).sessions.updatePreset("deep"); }, 0, 1, 0},
        NotificationCase{"updateSessions",
                         [](StoreFixture& f) {
                             // Replacing the plan is a change of the sessions store alone; the
                             // timer store stays silent.
                             storesOf(f).sessions.updateSessions({core::createSession({10, "focus"})});
                         },
                         0, 1, 0},
        NotificationCase{"createCustomPreset",
                         [](StoreFixture& f) {
                             storesOf(f).sessions.createCustomPreset({"p1", "Mine", "", {{10, "focus"}}, true});
                         },
                         0, 1, 0},
        NotificationCase{"setVolume", [](StoreFixture& f) { storesOf(f).settings.setVolume(30); }, 0, 0, 1},
        NotificationCase{"setMuted", [](StoreFixture& f) { storesOf(f).settings.setMuted(); }, 0, 0, 1},
        NotificationCase{"setAutoplay", [](StoreFixture& f) { storesOf(f).settings.setAutoplay(); }, 0, 0, 1},
        NotificationCase{"setAlarm", [](StoreFixture& f) { storesOf(f).settings.setAlarm(core::ALARM_SOUNDS_MAP[0]); },
                         0, 0, 1},
        NotificationCase{"playSelectedAlarm", [](StoreFixture& f) { storesOf(f).settings.playSelectedAlarm(); }, 0, 0,
                         0}),
    [](const ::testing::TestParamInfo<NotificationCase>& info) { return info.param.name; });

}  // namespace
}  // namespace budtick::testing
