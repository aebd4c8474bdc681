/*
 * Runs the countdown on the fixture's own clock and ticks, so hours pass without waiting. Applying
 * a plan loads its first session, startTimer notes the start instant and starts a tick, and each
 * firing works out the time left from the clock. When nothing is left, the timer sounds the alarm,
 * reports the event, moves the session store on and loads the next session, which starts by itself
 * only with autoplay. The tests check this together with the saved JSON, from which a restarted
 * process has to recover.
 */
#include "core/timer_store.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/json_text.h"

#include "support/store_fixture.h"

namespace budtick::core {
namespace {

using testing::StoreFixture;

const std::vector<SessionTemplate> FOCUS_BREAK = {{25, "focus"}, {5, "break"}};

std::string storedTimer(const StoreFixture& f) { return f.storage.entries().at("timer-store"); }

TEST(timer_store_test, counts_from_the_start_instant_and_completes_into_the_next_session)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(FOCUS_BREAK);

    s.timer.startTimer();
    EXPECT_EQ(s.timer.status(), TimerStatus::Running);
    EXPECT_EQ(f.ticks.lastPeriodMs, 1000);
    f.tickAfterMs(1000);
    EXPECT_EQ(s.timer.timeLeft(), 1499);
    // The saved status is paused although the timer runs, so a process that starts from this text
    // finds a paused countdown, not a running one.
    EXPECT_EQ(storedTimer(f),
              R"({"state":{"timeLeft":1499,"sessionLength":1500,"type":"focus","status":"paused"},"version":0})");

    // Late firings show the true remainder and are not made up.
    f.tickAfterMs(1700);
    // 2700 ms have passed since the start and only whole seconds are taken off, so 1500 becomes
    // 1498.
    EXPECT_EQ(s.timer.timeLeft(), 1498);
    // The first 300 ms bring the elapsed time to 3000 ms; firings of 1000 ms then lead up to
    // second 1499, which leaves 1.
    for (int second = 3; second < 1500; ++second)
        f.tickAfterMs(second == 3 ? 300 : 1000);
    EXPECT_EQ(s.timer.timeLeft(), 1);
    EXPECT_TRUE(f.alarms.log->calls.empty());

    f.tickAfterMs(1000);
    EXPECT_EQ(f.alarms.log->calls.back(), "play:/alarms/digital-alarm.mp3");
    EXPECT_EQ(s.timer.status(), TimerStatus::Idle);
    EXPECT_EQ(s.timer.timeLeft(), 300);
    EXPECT_EQ(s.timer.type(), "break");
    EXPECT_EQ(s.sessions.activeSessionIndex(), 1);
    EXPECT_EQ(f.ticks.runningCount(), 0);
    EXPECT_EQ(f.events.names(), (std::vector<std::string>{"timer-started", "timer-completed"}));
    // Reports the session that ended, 1500 seconds of focus, although the break has been loaded by
    // now.
    EXPECT_EQ(toJsonText(f.events.events()[1].properties), R"({"duration":1500,"type":"focus"})");
}

TEST(timer_store_test, pause_drops_the_part_second_and_resume_counts_on_from_there)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(FOCUS_BREAK);

    s.timer.startTimer();
    for (int i = 0; i < 3; ++i)
        f.tickAfterMs(1000);
    f.clock.advanceMs(400);
    s.timer.pauseTimer();
    // 3400 ms have run, but only the three whole seconds are taken off and the 400 ms are not
    // carried into the next start.
    EXPECT_EQ(s.timer.timeLeft(), 1497);
    EXPECT_EQ(s.timer.status(), TimerStatus::Paused);
    EXPECT_EQ(f.ticks.runningCount(), 0);

    f.clock.advanceMs(60'000);
    // The minute spent paused is not counted: this start takes a new start instant and goes on
    // from 1497.
    s.timer.startTimer();
    f.tickAfterMs(1000);
    EXPECT_EQ(s.timer.timeLeft(), 1496);
    EXPECT_EQ(toJsonText(f.events.events()[1].properties), R"({"duration":1497,"type":"focus"})");
    EXPECT_EQ(toJsonText(f.events.events()[2].properties), R"({"duration":1497,"type":"focus"})");
}

TEST(timer_store_test, fractional_length_completes_at_the_eighth_tick)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan({{0.12, "focus"}, {5, "break"}});
    // 0.12 times 60 is not exactly 7.2 in a double, and the value is rounded neither in memory nor
    // when saved.
    EXPECT_EQ(s.timer.sessionLength(), 7.199999999999999);
    EXPECT_EQ(
        storedTimer(f),
        R"({"state":{"timeLeft":7.199999999999999,"sessionLength":7.199999999999999,"type":"focus","status":"idle"},"version":0})");

    s.timer.startTimer();
    for (int tick = 1; tick <= 7; ++tick) {
        f.tickAfterMs(1000);
        EXPECT_EQ(s.timer.type(), "focus") << tick;
    }
    EXPECT_NEAR(s.timer.timeLeft(), 0.2, 1e-9);
    // About 0.2 seconds are left, less than one period, so completion waits for this firing.
    f.tickAfterMs(1000);
    EXPECT_EQ(s.timer.type(), "break");
}

TEST(timer_store_test, after_a_sleep_autoplay_starts_the_next_session_in_full_from_that_firing)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(FOCUS_BREAK);
    s.settings.setAutoplay();
    f.events.clear();

    s.timer.startTimer();
    f.tickAfterMs(1000);
    f.tickAfterMs(2 * 60 * 60 * 1000);  // the machine slept for two hours
    EXPECT_EQ(s.timer.status(), TimerStatus::Running);
    EXPECT_EQ(s.timer.type(), "break");
    // 7201 seconds have passed since the start, 5701 more than the focus session needed. The
    // surplus is not taken from the break, which would otherwise be over before it was seen.
    EXPECT_EQ(s.timer.timeLeft(), 300);
    EXPECT_EQ(f.ticks.runningCount(), 1);
    EXPECT_EQ(f.events.names(), (std::vector<std::string>{"timer-started", "timer-completed", "timer-started"}));
    EXPECT_EQ(toJsonText(f.events.events()[2].properties), R"({"duration":300,"type":"break"})");

    f.tickAfterMs(1000);
    EXPECT_EQ(s.timer.timeLeft(), 299);

    // The last session completes: alarm, plan complete, countdown cleared, nothing starts.
    f.tickAfterMs(300'000);
    // Two sessions have completed with one player, which is rewound for each alarm and not made
    // anew.
    EXPECT_EQ(f.alarms.log->playersCreated, 1);
    EXPECT_EQ(std::count(f.alarms.log->calls.begin(), f.alarms.log->calls.end(), "rewind"), 2);
    EXPECT_EQ(s.sessions.activeSessionIndex(), std::nullopt);
    EXPECT_EQ(s.timer.status(), TimerStatus::Idle);
    EXPECT_EQ(s.timer.timeLeft(), 0);
    EXPECT_EQ(s.timer.sessionLength(), 0);
    EXPECT_EQ(s.timer.type(), "break") << "clearing keeps the type";
    EXPECT_EQ(f.ticks.runningCount(), 0);
    EXPECT_EQ(f.events.names().back(), "sessions-completed");
}

TEST(timer_store_test, skip_loads_the_next_session_quietly_and_completes_the_plan_at_the_end)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(FOCUS_BREAK);
    s.settings.setAutoplay();
    f.events.clear();

    s.timer.startTimer();
    f.tickAfterMs(1000);
    // True means that a next session was loaded, not that it runs: even with autoplay on, a skip
    // leaves the timer idle.
    EXPECT_TRUE(s.timer.goToNextSession());
    EXPECT_EQ(s.timer.status(), TimerStatus::Idle);
    EXPECT_EQ(s.timer.timeLeft(), 300);
    EXPECT_EQ(f.ticks.runningCount(), 0);

    // The break was the last session, so the call returns false, clears the countdown and reports
    // the plan as completed, still without an alarm.
    EXPECT_FALSE(s.timer.goToNextSession());
    EXPECT_EQ(s.timer.timeLeft(), 0);
    EXPECT_TRUE(f.alarms.log->calls.empty());
    EXPECT_EQ(f.events.names(), (std::vector<std::string>{"timer-started", "sessions-completed"}));

    s.timer.resetSessionsAndTimer();
    EXPECT_EQ(s.sessions.activeSessionIndex(), 0);
    EXPECT_EQ(s.timer.timeLeft(), 1500);
    EXPECT_EQ(s.timer.type(), "focus");
}

TEST(timer_store_test, restart_reports_the_seconds_left_and_keeps_the_plan)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(FOCUS_BREAK);
    const SessionList plan = s.sessions.sessions();

    s.timer.startTimer();
    for (int i = 0; i < 10; ++i)
        f.tickAfterMs(1000);
    s.timer.resetTimer();
    EXPECT_EQ(s.timer.timeLeft(), 1500);
    EXPECT_EQ(s.timer.status(), TimerStatus::Idle);
    EXPECT_EQ(f.ticks.runningCount(), 0);
    EXPECT_EQ(s.sessions.sessions(), plan);
    // timeSpent carries the 1490 seconds that were left at the restart, not the 10 that had run.
    EXPECT_EQ(toJsonText(f.events.events().back().properties), R"({"timeSpent":1490,"resetTo":1500,"type":"focus"})");
}

TEST(timer_store_test, odd_calls_behave_as_documented)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(FOCUS_BREAK);

    s.timer.pauseTimer();  // pausing while idle
    EXPECT_EQ(s.timer.status(), TimerStatus::Paused);
    EXPECT_EQ(f.events.names(), std::vector<std::string>{"timer-paused"});

    s.timer.startTimer();
    s.timer.startTimer();  // a second start reports again and stops the tick, still "running"
    EXPECT_EQ(s.timer.status(), TimerStatus::Running);
    EXPECT_EQ(f.ticks.runningCount(), 0);
    EXPECT_EQ(f.events.names(), (std::vector<std::string>{"timer-paused", "timer-started", "timer-started"}));

    // setTimer also ends the state left by the double start, so the next start gets a tick again.
    s.timer.setTimer(0, "focus");  // a zero length completes one second after its start
    s.timer.startTimer();
    // Completion comes with a firing, not with the start itself. The plan then moves on from its
    // own active session, even though this countdown was set by hand.
    f.tickAfterMs(1000);
    EXPECT_EQ(s.timer.type(), "break");
    EXPECT_EQ(s.timer.timeLeft(), 300);
    EXPECT_EQ(f.events.names().back(), "timer-completed");

    s.timer.clearTimer();
    EXPECT_EQ(storedTimer(f),
              R"({"state":{"timeLeft":0,"sessionLength":0,"type":"break","status":"idle"},"version":0})");
}

// A process can be killed after any commit. Whatever an operation that touches the plan and the
// countdown has committed, a restart must find them in step: never a finished countdown beside
// an advanced plan, which would skip the next session at the next start.
TEST(timer_store_test, a_plan_step_is_saved_in_one_commit_so_a_kill_never_splits_it)
{
    struct Step {
        const char* name;
        std::function<void(StoreFixture&)> run;
    };
    // Each step runs on a plan that is one second into its first 25 minutes, so another 1'500'000
    // ms is enough to complete that session.
    const std::vector<Step> steps = {
        {"completion", [](StoreFixture& f) { f.tickAfterMs(1'500'000); }},
        {"completion with autoplay",
         [](StoreFixture& f) {
             f.stores->settings.setAutoplay();
             f.tickAfterMs(1'500'000);
         }},
        {"skip", [](StoreFixture& f) { (void)f.stores->timer.goToNextSession(); }},
        {"plan restart", [](StoreFixture& f) { f.stores->timer.resetSessionsAndTimer(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        StoreFixture f;
        Stores& s = f.open();
        f.applyPlan({{25, "focus"}, {5, "break"}, {25, "focus"}});
        s.timer.startTimer();
        f.tickAfterMs(1000);

        std::vector<KeyValueStore::Entries> saved{f.storage.entries()};
        f.storage.onCommit = [&saved](const KeyValueStore::Entries& entries) { saved.push_back(entries); };
        step.run(f);
        // The hook refers to saved, which is destroyed before f, so it must not stay set.
        f.storage.onCommit = nullptr;
        // Three covers the state before the step, the commit of the step and, in the autoplay row,
        // one for the setting.
        EXPECT_LE(saved.size(), 3u) << "the step itself is one commit";

        for (std::size_t i = 0; i < saved.size(); ++i) {
            StoreFixture restarted;
            for (const auto& [key, value] : saved[i])
                (void)restarted.storage.write(key, value);
            Stores& r = restarted.open();
            const std::optional<Session> active = r.sessions.activeSession();
            ASSERT_TRUE(active) << "after commit " << i;
            EXPECT_NE(r.timer.status(), TimerStatus::Completed) << "after commit " << i;
            // A countdown of 1500 seconds belongs to a 25 minute focus and 300 to the break.
            // Finding 1500 beside an active break would mean that only one of the two stores had
            // been saved.
            EXPECT_EQ(r.timer.sessionLength(), active->duration * 60) << "after commit " << i;
            EXPECT_EQ(r.timer.type(), active->type) << "after commit " << i;
        }
    }

    // The bytes saved are the same as ever.
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan(FOCUS_BREAK);
    s.timer.startTimer();
    const int commits = f.storage.commitCount();
    f.tickAfterMs(1'500'000);
    // The count was taken after the start, so the one further commit is the completion, and it has
    // to hold both the timer entry and the sessions entry checked below.
    EXPECT_EQ(f.storage.commitCount(), commits + 1);
    EXPECT_EQ(storedTimer(f),
              R"({"state":{"timeLeft":300,"sessionLength":300,"type":"break","status":"idle"},"version":0})");
    EXPECT_EQ(f.storage.entries().at("sessions"),
              R"({"state":)" + toJsonText(s.sessions.storedState()) + R"(,"version":0})");
    EXPECT_EQ(s.sessions.activeSessionIndex(), 1);
}

}  // namespace
}  // namespace budtick::core
