#include "core/timer_report.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/timer_controls.h"
#include "support/store_fixture.h"

namespace budtick::core {
namespace {

using testing::StoreFixture;

const std::vector<SessionTemplate> SHORT_BREAK_PLAN = {{25, "focus"}, {0.125, "break"}};

struct ReportCase {
    const char* name;
    std::function<void(StoreFixture&)> reach;
    const char* line;
    const char* json;
};

TEST(timer_report_test, tells_each_state_of_the_plan_as_a_line_and_as_json)
{
    const std::vector<ReportCase> cases = {
        {"no plan", [](StoreFixture&) {}, "No plan",
         R"({"type":"","status":"empty","timeLeft":0,"sessionLength":0,"session":0,"sessions":0,"muted":false})"},
        {"loaded", [](StoreFixture& f) { f.applyPlan(SHORT_BREAK_PLAN); }, "Focus 25:00",
         R"({"type":"focus","status":"idle","timeLeft":1500,"sessionLength":1500,"session":1,"sessions":2,"muted":false})"},
        {"running",
         [](StoreFixture& f) {
             f.applyPlan(SHORT_BREAK_PLAN);
             f.stores->timer.startTimer();
             f.tickAfterMs(1000);
         },
         "Focus 24:59",
         R"({"type":"focus","status":"running","timeLeft":1499,"sessionLength":1500,"session":1,"sessions":2,"muted":false})"},
        {"a paused break of 7.5 s, muted",
         [](StoreFixture& f) {
             f.applyPlan(SHORT_BREAK_PLAN);
             f.stores->timer.goToNextSession();
             f.stores->timer.startTimer();
             f.tickAfterMs(1000);
             f.stores->timer.pauseTimer();
             f.stores->settings.setMuted();
         },
         "Break 0:07 (paused)",
         R"({"type":"break","status":"paused","timeLeft":7,"sessionLength":8,"session":2,"sessions":2,"muted":true})"},
        {"complete",
         [](StoreFixture& f) {
             f.applyPlan(SHORT_BREAK_PLAN);
             f.stores->timer.goToNextSession();
             f.stores->timer.goToNextSession();
         },
         "Plan complete",
         R"({"type":"","status":"complete","timeLeft":0,"sessionLength":0,"session":0,"sessions":2,"muted":false})"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        f.open();
        c.reach(f);
        const TimerReport report = reportOf(*f.stores);
        EXPECT_EQ(statusLine(report), c.line);
        EXPECT_EQ(reportJson(report), c.json);
        EXPECT_EQ(reportStatusFromString(toString(report.status)), report.status);
    }
}

TEST(timer_report_test, a_template_fills_its_fields_and_keeps_every_other_character)
{
    TimerReport report;
    report.status = TimerReport::Status::Running;
    report.type = "focus";
    report.timeLeft = 754;
    report.sessionLength = 1500;
    report.session = 3;
    report.sessions = 8;
    report.plant = "Peace Lily";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{type} {time}", "focus 12:34"},
        {"{status}|{seconds}|{session}/{sessions}|{plant}", "running|754|3/8|Peace Lily"},
        {"no fields", "no fields"},
        {"{{type}}", "{focus}"},
        {"{unknown} {TYPE} {} { type}", "{unknown} {TYPE} {} { type}"},
        {"{ {time", "{ {time"},
        {"}{time}{", "}12:34{"},
        {"$(rm -rf ~) %s %n {time}", "$(rm -rf ~) %s %n 12:34"},
        {"", ""},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(formatReport(format, report), expected) << format;
}

// What each control does in each state, against what the page's buttons offer then.
TEST(timer_controls_test, act_only_where_the_timer_page_offers_the_control)
{
    enum class State { NoPlan, Idle, Running, Paused, Complete };
    const auto reach = [](StoreFixture& f, State state) {
        if (state == State::NoPlan)
            return;
        f.applyPlan(SHORT_BREAK_PLAN);
        if (state == State::Running || state == State::Paused)
            f.stores->timer.startTimer();
        if (state == State::Paused)
            f.stores->timer.pauseTimer();
        if (state == State::Complete) {
            f.stores->timer.goToNextSession();
            f.stores->timer.goToNextSession();
        }
        f.events.clear();
    };
    struct ControlCase {
        State state;
        bool (*control)(Stores&);
        const char* name;
        std::vector<std::string> events;  // empty: the control does nothing
        TimerStatus after;
    };
    const std::vector<ControlCase> cases = {
        {State::NoPlan, controls::toggle, "toggle", {}, TimerStatus::Idle},
        {State::NoPlan, controls::start, "start", {}, TimerStatus::Idle},
        {State::Complete, controls::skip, "skip", {}, TimerStatus::Idle},
        {State::Complete, controls::restart, "restart", {}, TimerStatus::Idle},
        {State::Idle, controls::toggle, "toggle", {"timer-started"}, TimerStatus::Running},
        {State::Idle, controls::pause, "pause", {}, TimerStatus::Idle},
        {State::Running, controls::toggle, "toggle", {"timer-paused"}, TimerStatus::Paused},
        // The engine's start on a running timer would stop its tick.
        {State::Running, controls::start, "start", {}, TimerStatus::Running},
        {State::Paused, controls::start, "start", {"timer-started"}, TimerStatus::Running},
        {State::Running, controls::restart, "restart", {"timer-reset"}, TimerStatus::Idle},
        {State::Running, controls::skip, "skip", {}, TimerStatus::Idle},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in state " + std::to_string(static_cast<int>(c.state)));
        StoreFixture f;
        f.open();
        reach(f, c.state);
        const int sessionIndex = f.stores->sessions.activeSessionIndex().value_or(-1);
        const bool acted = c.control(*f.stores);
        EXPECT_EQ(f.events.names(), c.events);
        EXPECT_EQ(f.stores->timer.status(), c.after);
        EXPECT_EQ(f.ticks.runningCount(), c.after == TimerStatus::Running ? 1 : 0);
        const bool moved = f.stores->sessions.activeSessionIndex().value_or(-1) != sessionIndex;
        EXPECT_EQ(acted, !c.events.empty() || moved);
    }
}

TEST(timer_controls_test, set_muted_presses_the_mute_button_only_to_change_it)
{
    StoreFixture f;
    Stores& s = f.open();
    EXPECT_FALSE(controls::setMuted(s, false));
    const int saves = f.storage.commitCount();
    EXPECT_TRUE(controls::setMuted(s, true));
    EXPECT_TRUE(s.settings.muted());
    EXPECT_FALSE(controls::setMuted(s, true));
    EXPECT_TRUE(s.settings.muted());
    EXPECT_EQ(f.storage.commitCount(), saves + 1);
}

}  // namespace
}  // namespace budtick::core
