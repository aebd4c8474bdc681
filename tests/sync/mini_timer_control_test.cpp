/*
 * Checks where the mini timer window opens and what its toggle does. The position is computed from
 * a monitor description in JSON, tried with a table of cases. The toggle runs against fake
 * commands with prepared answers, so the test reads the recorded calls and usage events instead of
 * opening a window.
 */
#include "sync/mini_timer_control.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_commands.h"
#include "support/recording_usage_events.h"

namespace budtick::sync {
namespace {

// Position and size are given in physical pixels. The work area equals the whole monitor here, so
// a case that needs room for a panel passes the reduced height, such as 1040.
core::Json monitor(int x, int y, int width, int height, double scale)
{
    const core::Json area{{"position", {{"x", x}, {"y", y}}}, {"size", {{"width", width}, {"height", height}}}};
    return core::Json{
        {"position", area["position"]}, {"size", area["size"]}, {"workArea", area}, {"scaleFactor", scale}};
}

TEST(mini_timer_control_test, opens_twenty_pixels_in_from_the_bottom_right_of_the_work_area)
{
    struct Case {
        const char* what;
        core::Json monitor;
        WindowPosition expected;
    };
    // The window is 195 x 225 and keeps a margin of 20: 1920 - 195 - 20 = 1705 and 1040 - 225 - 20
    // = 795. At scale 1.5 the area is divided first, 2880 / 1.5 = 1920 and 1560 / 1.5 = 1040,
    // which gives the same place. A monitor's own offset is added: 1920 + 1280 - 215 = 2985.
    // Unusable input falls back to the origin.
    const std::vector<Case> cases = {
        {"full HD at scale 1", monitor(0, 0, 1920, 1040, 1), {1705, 795}},
        {"the same area at scale 1.5, in physical pixels", monitor(0, 0, 2880, 1560, 1.5), {1705, 795}},
        {"a 1280 x 800 screen without a panel", monitor(0, 0, 1280, 800, 1), {1065, 555}},
        {"a second monitor to the right", monitor(1920, 0, 1280, 1024, 1), {2985, 779}},
        {"no monitor", core::Json(nullptr), {0, 0}},
        {"an answer of the wrong shape", core::Json{{"workArea", "wide"}}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(miniTimerPosition(c.monitor), c.expected) << c.what;
}

TEST(mini_timer_control_test, the_toggle_opens_then_closes_and_records_both)
{
    budtick::testing::FakeCommands commands;
    testing::RecordingUsageEvents events;
    commands.answer("window:list", core::Json::array({"main"}));
    commands.answer("window:current-monitor", monitor(0, 0, 1920, 1040, 1));
    toggleMiniTimer(commands, "main", events);
    const auto& create = commands.calls().back();
    EXPECT_EQ(create.operation, "window:create");
    EXPECT_EQ(create.label, "main");
    EXPECT_EQ(create.args,
              (core::Json{{"label", "mini-timer"},
                          {"title", "Mini Timer"},
                          {"width", 195},
                          {"height", 225},
                          {"minWidth", 175},
                          {"minHeight", 200},
                          {"x", 1705},
                          {"y", 795},
                          {"alwaysOnTop", true},
                          {"skipTaskbar", true},
                          {"decorations", false}}));

    // The toggle takes its direction from the window list, so changing this answer is what turns
    // the second call into a close.
    commands.answer("window:list", core::Json::array({"main", "mini-timer"}));
    toggleMiniTimer(commands, "main", events);
    EXPECT_EQ(commands.calls().back().operation, "window:close");
    EXPECT_EQ(commands.calls().back().args, (core::Json{{"label", "mini-timer"}}));

    ASSERT_EQ(events.events().size(), 2u);
    EXPECT_EQ(events.names(), (std::vector<std::string>{"mini-timer-toggled", "mini-timer-toggled"}));
    EXPECT_EQ(events.events()[0].properties, (core::Json{{"open", true}}));
    EXPECT_EQ(events.events()[1].properties, (core::Json{{"open", false}}));
}

}  // namespace
}  // namespace budtick::sync
