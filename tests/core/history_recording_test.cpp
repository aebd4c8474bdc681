#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/history.h"
#include "core/timer_controls.h"
#include "support/store_fixture.h"

namespace budtick::core {

void PrintTo(const HistoryRecord& r, std::ostream* out)
{
    *out << "{" << r.startedMs << ".." << r.endedMs << " " << r.utcOffsetSeconds << " " << r.type << " "
         << r.plannedSeconds << "/" << r.elapsedSeconds << " " << toString(r.outcome) << " " << r.preset << " "
         << r.plant << (r.planCompleted ? " plan done" : "") << "}";
}

namespace {

using testing::StoreFixture;

constexpr std::int64_t START = 1'700'000'000'000;  // FakeClock's first instant

struct EndingCase {
    const char* name;
    std::function<void(StoreFixture&)> run;  // from a focus session of 25 min, loaded and idle
    std::vector<HistoryRecord> expected;
};

HistoryRecord focus(std::int64_t startedMs, std::int64_t endedMs, double elapsed, SessionOutcome outcome,
                    bool planCompleted = false)
{
    return {startedMs, endedMs, 3600, "focus", 1500, elapsed, outcome, "custom", "peace-lily", planCompleted};
}

TEST(history_recording_test, each_way_a_session_ends_leaves_one_record_of_the_time_it_counted)
{
    const std::vector<EndingCase> cases = {
        {"run out, with a pause that does not count",
         [](StoreFixture& f) {
             f.stores->timer.startTimer();
             f.tickAfterMs(600'000);
             f.stores->timer.pauseTimer();
             f.clock.advanceMs(60'000);
             f.stores->timer.startTimer();
             f.tickAfterMs(900'000);
         },
         {focus(START, START + 1'560'000, 1500, SessionOutcome::Completed)}},
        {"skipped after 3 s",
         [](StoreFixture& f) {
             f.stores->timer.startTimer();
             for (int i = 0; i < 3; ++i)
                 f.tickAfterMs(1000);
             controls::skip(*f.stores);
         },
         {focus(START, START + 3000, 3, SessionOutcome::Skipped)}},
        {"restarted after 5 s, then run 2 s and skipped",
         [](StoreFixture& f) {
             f.stores->timer.startTimer();
             f.tickAfterMs(5000);
             controls::restart(*f.stores);
             f.stores->timer.startTimer();
             f.tickAfterMs(2000);
             controls::skip(*f.stores);
         },
         {focus(START, START + 5000, 5, SessionOutcome::Restarted),
          focus(START + 5000, START + 7000, 2, SessionOutcome::Skipped)}},
        {"another plan applied",
         [](StoreFixture& f) {
             f.stores->timer.startTimer();
             f.tickAfterMs(2000);
             f.applyPlan({{5, "break"}}, "classic");
         },
         {focus(START, START + 2000, 2, SessionOutcome::Replaced)}},
        {"the plan reset",
         [](StoreFixture& f) {
             f.stores->timer.startTimer();
             f.tickAfterMs(2000);
             f.stores->timer.resetSessionsAndTimer();
         },
         {focus(START, START + 2000, 2, SessionOutcome::Replaced)}},
        {"skipped, restarted and replaced before a second counted: nothing",
         [](StoreFixture& f) {
             f.stores->timer.startTimer();
             f.stores->timer.pauseTimer();
             controls::restart(*f.stores);
             controls::skip(*f.stores);
             f.stores->timer.resetSessionsAndTimer();
         },
         {}},
        {"the last session run out finishes the plan",
         [](StoreFixture& f) {
             controls::skip(*f.stores);
             f.stores->timer.startTimer();
             f.tickAfterMs(300'000);
         },
         {{START, START + 300'000, 3600, "break", 300, 300, SessionOutcome::Completed, "custom", "peace-lily", true}}},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        f.clock.setUtcOffsetSeconds(3600);
        f.open();
        f.applyPlan({{25, "focus"}, {5, "break"}});
        c.run(f);
        EXPECT_EQ(f.storage.history(), c.expected);
        EXPECT_EQ(f.storage.entries().at("session-start"), R"({"state":{},"version":0})")
            << "no session under way after its end";
    }
}

// What the engine counts, second by second, is in exactly one record or in the session under way:
// a day of random presses and ticks, with the program killed and started again now and then.
TEST(history_recording_test, every_counted_second_of_focus_is_in_exactly_one_record_or_the_running_session)
{
    std::mt19937 random(20261218);
    StoreFixture f;
    f.open();
    f.applyPlan({{0.5, "focus"}, {0.2, "break"}, {1, "focus"}, {0.3, "break"}});
    double counted = 0;  // focus seconds, as the countdown went down
    for (int step = 0; step < 6000; ++step) {
        Stores& s = *f.stores;
        const double before = s.timer.timeLeft();
        const bool countingFocus = s.timer.type() == "focus" && s.timer.status() == TimerStatus::Running;
        const std::optional<int> sessionBefore = s.sessions.activeSessionIndex();
        bool ticked = false;
        switch (random() % 20) {
        case 0:
            controls::skip(s);
            break;
        case 1:
            controls::restart(s);
            break;
        case 2:
        case 3:
            controls::toggle(s);
            break;
        case 4:
            if (!s.sessions.activeSessionIndex())
                s.timer.resetSessionsAndTimer();
            break;
        case 5:
            s.settings.setAutoplay();
            break;
        case 6:
            f.open();  // killed and started again: the countdown comes back paused
            break;
        default:
            f.tickAfterMs(1000 + static_cast<int>(random() % 400));
            ticked = true;
            break;
        }
        if (ticked && countingFocus) {
            // Down within the session, or to its end.
            const bool completed = f.stores->sessions.activeSessionIndex() != sessionBefore;
            counted += completed ? before : before - f.stores->timer.timeLeft();
        }
    }
    double recorded = 0;
    for (const HistoryRecord& record : f.storage.history()) {
        if (record.type == "focus")
            recorded += record.elapsedSeconds;
        EXPECT_GT(record.elapsedSeconds, 0);
        EXPECT_LE(record.startedMs, record.endedMs);
    }
    const Stores& s = *f.stores;
    const double underWay =
        s.sessions.activeSessionIndex() && s.timer.type() == "focus" ? s.timer.sessionLength() - s.timer.timeLeft() : 0;
    EXPECT_GT(f.storage.history().size(), 50u);
    EXPECT_NEAR(recorded + underWay, counted, 1e-6);
}

// Each commit is a state a killed program may leave: a record is saved in the very commit that
// ends its session, so starting again from any of them never loses or repeats one.
TEST(history_recording_test, a_kill_at_any_commit_never_loses_or_repeats_a_record)
{
    StoreFixture f;
    f.open();
    f.applyPlan({{0.1, "focus"}, {0.1, "break"}, {0.1, "focus"}});
    f.stores->settings.setAutoplay();
    struct Saved {
        KeyValueStore::Entries entries;
        std::size_t records;
    };
    std::vector<Saved> saved;
    f.storage.onCommit = [&](const KeyValueStore::Entries& entries) {
        saved.push_back({entries, f.storage.history().size()});
    };
    f.stores->timer.startTimer();
    for (int second = 0; second < 20; ++second)
        f.tickAfterMs(1000);
    f.storage.onCommit = nullptr;
    ASSERT_EQ(f.storage.history().size(), 3u);

    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE("killed after commit " + std::to_string(i));
        StoreFixture restarted;
        for (const auto& [key, value] : saved[i].entries)
            (void)restarted.storage.write(key, value);
        const std::size_t before = restarted.storage.history().size();
        Stores& r = restarted.open();
        // Whatever was under way is run to its end from where it stood.
        while (r.sessions.activeSessionIndex()) {
            controls::start(r);
            restarted.tickAfterMs(1000);
        }
        EXPECT_EQ(saved[i].records + restarted.storage.history().size() - before, 3u);
    }
}

TEST(history_recording_test, a_session_goes_on_across_a_restart_and_one_stored_before_the_history_is_recorded_too)
{
    StoreFixture f;
    f.open();
    f.applyPlan({{25, "focus"}, {5, "break"}});
    f.stores->timer.startTimer();
    f.tickAfterMs(4000);
    f.open();  // the program ends and starts again; the countdown is paused
    f.clock.advanceMs(60'000);
    f.stores->timer.startTimer();
    f.tickAfterMs(2000);
    controls::skip(*f.stores);
    ASSERT_EQ(f.storage.history().size(), 1u);
    EXPECT_EQ(f.storage.history()[0].startedMs, START);
    EXPECT_EQ(f.storage.history()[0].elapsedSeconds, 6);

    // A countdown paused by an older copy, which kept no start for its session.
    StoreFixture earlier;
    earlier.open();
    earlier.applyPlan({{25, "focus"}, {5, "break"}});
    StoreFixture old;
    old.clock.setUtcOffsetSeconds(3600);
    for (const auto& [key, value] : earlier.storage.entries())
        (void)old.storage.write(key, value);
    (void)old.storage.write(
        "timer-store",
        R"({"state":{"timeLeft":1400,"sessionLength":1500,"type":"focus","status":"paused"},"version":0})");
    old.open();
    controls::skip(*old.stores);
    ASSERT_EQ(old.storage.history().size(), 1u);
    EXPECT_EQ(old.storage.history()[0], focus(START - 100'000, START, 100, SessionOutcome::Skipped));
}

}  // namespace
}  // namespace budtick::core
