/*
 * Checks how timer and theme state reach the mini window over a command bus. The publishers watch
 * the stores and the theme and send JSON updates that arrive through the event loop, so a test
 * makes a change, lets the loop run and then reads what came in. State goes out when a publisher
 * starts, when a watched value changes and when a window asks. The receiving side keeps its own
 * copy by applying the updates in order, which matters because a timer update may leave out fields
 * that did not change.
 */
#include "sync/timer_sync.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json_text.h"
#include "core/timer_mirror.h"
#include "style/theme.h"
#include "support/bus_commands.h"
#include "support/store_fixture.h"
#include "sync/listeners.h"

namespace budtick::sync {
namespace {

using testing::BusCommands;

struct SyncFixture {
    budtick::testing::StoreFixture store;
    // Opens the stores during member initialisation, so they exist before the constructor body
    // applies a plan to them. The members below also depend on `store`, so the declaration order
    // matters.
    core::Stores& stores = store.open();
    style::ThemeProvider theme{&store.storage, store.events};
    BusCommands commands;
    std::vector<core::Json> received;  // by the mini window, in order

    // Both events land in the same list. The tests index into it, which works because each of them
    // starts a single kind of publisher.
    SyncFixture()
    {
        store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
        commands.windows.insert("mini-timer");
        for (const char* event : {"timer:update", "theme:update"})
            (void)commands.listen("mini-timer", event,
                                  [this](const std::string& text) { received.push_back(core::Json::parse(text)); });
    }
    // Several passes, so that work queued while handling one message, such as the answer to a
    // request, still gets its turn.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The payload names the asking window, which tells the publisher where to send its answer.
    void request(const char* event)
    {
        commands.bus.emitToAll(event, R"({"windowLabel":"mini-timer"})");
        settle();
    }
};

TEST(timer_sync_test, one_update_per_completed_operation_and_an_answer_per_request)
{
    SyncFixture f;
    TimerSync sync(f.stores, f.commands, "main");
    f.stores.timer.startTimer();  // before the start: nothing goes out
    f.settle();
    EXPECT_TRUE(f.received.empty());

    sync.start();
    f.settle();
    ASSERT_EQ(f.received.size(), 1u);
    EXPECT_EQ(f.received[0]["status"], "running");
    EXPECT_EQ(f.received[0]["plant"]["id"], "peace-lily");

    // A skip changes six values in one step; it goes out once, with its end state.
    (void)f.stores.timer.goToNextSession();
    f.settle();
    ASSERT_EQ(f.received.size(), 2u);
    EXPECT_EQ(f.received[1]["activeSessionIndex"], 1);
    EXPECT_EQ(f.received[1]["type"], "break");
    // The break lasts 5 minutes: 5 * 60 = 300 seconds.
    EXPECT_EQ(f.received[1]["timeLeft"], 300);
    EXPECT_EQ(f.received[1]["sessions"][1]["status"], "active");

    // A change outside the seven values sends nothing.
    f.stores.settings.setVolume(20);
    f.settle();
    EXPECT_EQ(f.received.size(), 2u);

    // A request is answered with the latest state, to the asking window only.
    f.request("timer:request");
    ASSERT_EQ(f.received.size(), 3u);
    // The two can be equal in full because the skip changed the plan, so its update carried the
    // sessions just as an answer does.
    EXPECT_EQ(f.received[2], f.received[1]);
}

TEST(timer_sync_test, ticks_leave_out_the_unchanged_plan_and_the_windows_copy_still_follows)
{
    // Settling after each step keeps the updates apart; changes made within one turn of the loop
    // could go out together.
    SyncFixture f;
    TimerSync sync(f.stores, f.commands, "main");
    sync.start();
    f.stores.timer.startTimer();
    f.settle();
    f.store.tickAfterMs(1000);
    f.settle();
    (void)f.stores.timer.goToNextSession();
    f.settle();
    f.stores.timer.startTimer();
    f.settle();
    f.store.tickAfterMs(1000);
    f.settle();

    // The six are the publisher's start, the timer's start, a tick, the skip, the second timer
    // start and another tick. The plan travels with the first, and with the fourth because the
    // skip changes session statuses.
    ASSERT_EQ(f.received.size(), 6u);
    std::vector<bool> withPlan;
    core::TimerState copy;
    for (const core::Json& update : f.received) {
        withPlan.push_back(update.contains("sessions"));
        (void)core::applyTimerUpdate(copy, update);
    }
    EXPECT_EQ(withPlan, (std::vector<bool>{true, false, false, true, false, false}));
    // One second off the first session: 25 * 60 - 1 = 1499.
    EXPECT_EQ(f.received[2]["timeLeft"], 1499);
    const core::TimerState main = core::timerStateOf(f.stores);
    ASSERT_TRUE(copy.sessions);
    EXPECT_EQ(*copy.sessions, *main.sessions);
    EXPECT_EQ(copy.activeSessionIndex, main.activeSessionIndex);
    EXPECT_EQ(copy.timeLeft, main.timeLeft);
    EXPECT_EQ(copy.status, main.status);

    f.request("timer:request");  // a window that opens now gets the plan
    EXPECT_TRUE(f.received.back().contains("sessions"));
}

TEST(timer_sync_test, the_theme_goes_out_at_the_start_on_every_change_and_on_request)
{
    SyncFixture f;
    ThemeSync sync(f.theme, f.commands, "main");
    f.theme.start();
    sync.start();
    f.settle();
    ASSERT_EQ(f.received.size(), 1u);
    EXPECT_EQ(f.received[0], (core::Json{{"theme", "default"}}));

    // Each theme change sends its own message, even without a turn of the loop in between. The
    // mode survives the change of theme, so MOSS after dark arrives as moss-dark.
    f.theme.setMode("dark");
    f.theme.updateTheme("MOSS");
    f.settle();
    ASSERT_EQ(f.received.size(), 3u);
    EXPECT_EQ(f.received[1], (core::Json{{"theme", "default-dark"}}));
    EXPECT_EQ(f.received[2], (core::Json{{"theme", "moss-dark"}}));

    f.request("theme:request");
    ASSERT_EQ(f.received.size(), 4u);
    EXPECT_EQ(f.received[3], (core::Json{{"theme", "moss-dark"}}));
}

TEST(timer_sync_test, a_publisher_that_goes_stops_answering)
{
    SyncFixture f;
    {
        // The inner scope destroys the publisher while the bus and the window's listeners live on,
        // so the request below finds nobody to answer it.
        TimerSync sync(f.stores, f.commands, "main");
        sync.start();
        f.settle();
    }
    f.request("timer:request");
    EXPECT_EQ(f.received.size(), 1u) << "only the update sent at the start";
}

// The mini window's side: listen, then ask; the answer fills the copy at once, and later updates
// reach it only when a field really changed.
TEST(timer_sync_test, a_new_window_listens_then_asks_and_is_answered_before_the_next_tick)
{
    budtick::testing::StoreFixture store;
    core::Stores& stores = store.open();
    store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
    style::ThemeProvider theme(&store.storage, store.events);
    BusCommands commands;
    TimerSync timerSync(stores, commands, "main");
    ThemeSync themeSync(theme, commands, "main");
    theme.updateTheme("SAKURA");
    stores.timer.startTimer();
    timerSync.start();
    themeSync.start();
    // Lets the publishers' first updates pass before the mini window exists, so whatever it
    // receives later must come from its own requests.
    QCoreApplication::processEvents();

    commands.windows.insert("mini-timer");
    std::vector<std::string> palettes;
    ListenerHandle themeListener =
        themeUpdateListener(commands, "mini-timer", [&](const std::string& name) { palettes.push_back(name); });
    // The listener writes into this copy by reference, so the copy must stay alive until the
    // listener is stopped.
    core::TimerState copy;
    std::vector<core::TimerFields> changes;
    ListenerHandle timerListener =
        timerEventListener(commands, "mini-timer", copy, [&](const core::TimerFields& f) { changes.push_back(f); });
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(palettes, std::vector<std::string>{"sakura"});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(copy.status, core::TimerStatus::Running);
    // The clock has not moved yet, so the full 1500 seconds show that the request was answered
    // without waiting for a tick.
    EXPECT_EQ(copy.timeLeft, 1500);
    ASSERT_TRUE(copy.plant);
    const core::SessionList plan = copy.sessions;

    // A tick replaces the time only; the plan list and the plant stay as they were.
    store.tickAfterMs(1000);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[1].timeLeft);
    EXPECT_FALSE(changes[1].sessions || changes[1].plant || changes[1].status);
    EXPECT_EQ(copy.sessions, plan);

    // Stopped listeners hear nothing more.
    stopListening(commands, themeListener);
    stopListening(commands, timerListener);
    // A theme change and a tick would each have produced a message, so the unchanged counts below
    // show that both listeners are gone.
    theme.setMode("dark");
    store.tickAfterMs(1000);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(palettes.size(), 1u);
    EXPECT_EQ(changes.size(), 2u);
}

}  // namespace
}  // namespace budtick::sync
