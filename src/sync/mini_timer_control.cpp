/*
 * Opens, closes and places the small timer window through commands invoked in the name of the
 * calling window. toggleMiniTimer asks for the list of open windows and either closes the window
 * or goes on to openMiniTimer, which turns the current monitor's work area into a position and
 * creates the window there. No state is kept between calls, so each toggle asks afresh whether the
 * window is open.
 */
#include "mini_timer_control.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/usage_events.h"

namespace budtick::sync {
namespace {

const std::string MINI_TIMER_LABEL{core::WINDOW_LABELS.MINI_TIMER};

}  // namespace

bool isWindowOpen(core::Commands& commands, const std::string& fromLabel, const std::string& label)
{
    const core::CommandResult listed = commands.invoke(fromLabel, "window:list");
    // A refused or malformed listing counts as "not open", which sends toggleMiniTimer down its
    // opening path.
    if (!listed.ok() || !listed.value().is_array())
        return false;
    return std::any_of(listed.value().begin(), listed.value().end(),
                       [&label](const core::Json& entry) { return entry.is_string() && entry == label; });
}

WindowPosition miniTimerPosition(const core::Json& monitor)
{
    if (!monitor.is_object() || !monitor.contains("workArea"))
        return {};
    try {
        const core::Json& area = monitor.at("workArea");
        // A missing factor, zero or a negative one becomes 1.0, so the divisions below never
        // divide by zero. A factor that is not a number throws and ends in the catch.
        const double scale = monitor.value("scaleFactor", 1.0) > 0 ? monitor.value("scaleFactor", 1.0) : 1.0;
        // With a work area at (0, 0) of 3840 x 2080 and a factor of 2, right is 1920 and bottom
        // 1040, which puts the corner at x = 1920 - 195 - 20 = 1705 and y = 1040 - 225 - 20 = 795.
        const double right =
            (area.at("position").at("x").get<double>() + area.at("size").at("width").get<double>()) / scale;
        const double bottom =
            (area.at("position").at("y").get<double>() + area.at("size").at("height").get<double>()) / scale;
        return {static_cast<int>(std::lround(right)) - MINI_TIMER_WIDTH - MINI_TIMER_MARGIN,
                static_cast<int>(std::lround(bottom)) - MINI_TIMER_HEIGHT - MINI_TIMER_MARGIN};
    } catch (const core::Json::exception&) {
        return {};
    }
}

void openMiniTimer(core::Commands& commands, const std::string& fromLabel)
{
    const core::CommandResult monitor = commands.invoke(fromLabel, "window:current-monitor");
    // A failed query is passed on as null, which miniTimerPosition answers with (0, 0), so the
    // window is still created.
    const WindowPosition at = miniTimerPosition(monitor.ok() ? monitor.value() : core::Json(nullptr));
    (void)commands.invoke(fromLabel, "window:create",
                          core::Json{{"label", MINI_TIMER_LABEL},
                                     {"title", "Mini Timer"},
                                     {"width", MINI_TIMER_WIDTH},
                                     {"height", MINI_TIMER_HEIGHT},
                                     {"minWidth", MINI_TIMER_MIN_WIDTH},
                                     {"minHeight", MINI_TIMER_MIN_HEIGHT},
                                     {"x", at.x},
                                     {"y", at.y},
                                     {"alwaysOnTop", true},
                                     {"skipTaskbar", true},
                                     {"decorations", false}});
}

void toggleMiniTimer(core::Commands& commands, const std::string& fromLabel, core::UsageEvents& events)
{
    if (isWindowOpen(commands, fromLabel, MINI_TIMER_LABEL)) {
        events.capture("mini-timer-toggled", core::Json{{"open", false}});
        (void)commands.invoke(fromLabel, "window:close", core::Json{{"label", MINI_TIMER_LABEL}});
        return;
    }
    openMiniTimer(commands, fromLabel);
    events.capture("mini-timer-toggled", core::Json{{"open", true}});
}

}  // namespace budtick::sync
