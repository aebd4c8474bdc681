#include "core/timer_mirror.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/json_reader.h"
#include "core/json_text.h"
#include "core/session_store.h"
#include "support/store_fixture.h"

namespace budtick::core {
namespace {

Json plan(const std::vector<std::tuple<const char*, double, const char*>>& sessions)
{
    // Starting from an array keeps an empty plan as an empty list; a default Json would be null.
    Json list = Json::array();
    for (const auto& [id, duration, status] : sessions)
        list.push_back(Json{{"id", id}, {"duration", duration}, {"type", "focus"}, {"status", status}});
    return list;
}

Json plant(const char* id, const char* name = "A plant")
{
    return Json{{"id", id}, {"name", name}, {"animationData", Json{{"fr", 24}}}, {"growthEndFrame", 100}};
}

// What a receiver holds after its first update.
Json firstUpdate()
{
    // timeLeft has to come first: the tick test cuts this text at its first comma and puts other
    // times in front of the rest.
    return Json{{"timeLeft", 1500},
                {"type", "focus"},
                {"plant", plant("peace-lily")},
                {"sessions", plan({{"a", 25, "active"}, {"b", 5, "upcoming"}})},
                {"activeSessionIndex", 0},
                {"sessionLength", 1500},
                {"status", "idle"}};
}

TEST(timer_mirror_test, the_first_update_fills_the_copy_and_the_payload_round_trips)
{
    TimerState copy;
    const TimerFields all = applyTimerUpdate(copy, firstUpdate());
    EXPECT_TRUE(all.timeLeft && all.plant && all.sessions && all.activeSessionIndex && all.sessionLength);
    EXPECT_FALSE(all.type) << "the copy starts at focus";
    EXPECT_FALSE(all.status) << "the copy starts idle";
    ASSERT_TRUE(copy.plant);
    EXPECT_EQ(copy.plant->id, "peace-lily");
    ASSERT_EQ(copy.sessions->size(), 2u);

    const Json payload = timerUpdatePayload(copy);
    std::vector<std::string> order;
    for (const auto& [key, value] : payload.items())
        order.push_back(key);
    EXPECT_EQ(order,
              (std::vector<std::string>{"timeLeft", "type", "plant", "sessions", "activeSessionIndex", "sessionLength",
                                        "status"}));
    // As the windows pass it: written out (the plant's document as it is kept) and read again.
    const Result<Json> passed = readJsonText(toJsonText(payload));
    ASSERT_TRUE(passed);
    EXPECT_EQ(*passed, firstUpdate());
    EXPECT_FALSE(applyTimerUpdate(copy, *passed).any()) << "an update equal to the copy changes nothing";
}

TEST(timer_mirror_test, each_field_is_replaced_only_by_a_real_change)
{
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        std::function<bool(const TimerFields&)> replaced;  // the one field expected to change
        bool expected;
    };
    // Turns a member pointer into a test of that one flag. The pointer is captured by value
    // because the returned lambda outlives this call.
    const auto field = [](bool TimerFields::*member) { return [member](const TimerFields& f) { return f.*member; }; };
    // clang-format off
    const std::vector<Case> cases = {
        {"a tick", [](Json& p) { p["timeLeft"] = 1499.5; }, field(&TimerFields::timeLeft), true},
        {"the same time", [](Json& p) { p["timeLeft"] = 1500; }, field(&TimerFields::timeLeft), false},
        {"a break", [](Json& p) { p["type"] = "break"; }, field(&TimerFields::type), true},
        {"a new session length", [](Json& p) { p["sessionLength"] = 300; }, field(&TimerFields::sessionLength), true},
        {"running", [](Json& p) { p["status"] = "running"; }, field(&TimerFields::status), true},
        {"the other plant", [](Json& p) { p["plant"] = plant("snake-plant"); }, field(&TimerFields::plant), true},
        {"the same plant, renamed", [](Json& p) { p["plant"] = plant("peace-lily", "Other"); }, field(&TimerFields::plant), false},
        {"a changed duration only", [](Json& p) { p["sessions"][0]["duration"] = 30; }, field(&TimerFields::sessions), false},
        {"a changed type only", [](Json& p) { p["sessions"][1]["type"] = "focus"; }, field(&TimerFields::sessions), false},
        {"a changed status", [](Json& p) { p["sessions"][0]["status"] = "done"; }, field(&TimerFields::sessions), true},
        {"a changed id", [](Json& p) { p["sessions"][1]["id"] = "c"; }, field(&TimerFields::sessions), true},
        {"a longer plan", [](Json& p) { p["sessions"].push_back(plan({{"c", 5, "upcoming"}})[0]); }, field(&TimerFields::sessions), true},
        {"no active session", [](Json& p) { p["activeSessionIndex"] = nullptr; }, field(&TimerFields::activeSessionIndex), true},
        {"the next session", [](Json& p) { p["activeSessionIndex"] = 1; }, field(&TimerFields::activeSessionIndex), true},
        {"a time of the wrong shape", [](Json& p) { p["timeLeft"] = "soon"; }, field(&TimerFields::timeLeft), false},
        {"an unknown status", [](Json& p) { p["status"] = "resting"; }, field(&TimerFields::status), false},
    };
    // clang-format on
    for (const Case& c : cases) {
        TimerState copy;
        (void)applyTimerUpdate(copy, firstUpdate());
        // Keeps the list pointer, so the check further down can tell an untouched list from an
        // equal one built anew. A duration sent as 30 instead of 25 does not count as a change of
        // plan, so the old list must stay.
        const SessionList before = copy.sessions;
        Json update = firstUpdate();
        c.change(update);
        const TimerFields replaced = applyTimerUpdate(copy, update);
        EXPECT_EQ(c.replaced(replaced), c.expected) << c.what;
        EXPECT_EQ(replaced.any(), c.expected) << c.what << ": no other field moves";
        if (!replaced.sessions) {
            EXPECT_EQ(copy.sessions, before) << c.what << ": the copy keeps its old plan list";
        }
    }

    // null equals null: a copy without an active session stays as it is.
    TimerState copy;
    Json none = firstUpdate();
    none["activeSessionIndex"] = nullptr;
    (void)applyTimerUpdate(copy, none);
    EXPECT_FALSE(applyTimerUpdate(copy, none).activeSessionIndex);
}

TEST(timer_mirror_test, a_skip_is_one_change_to_the_state_that_already_carries_the_next_session)
{
    testing::StoreFixture store;
    Stores& stores = store.open();
    store.applyPlan(PRESET_OPTIONS[0].sessions, "classic");
    const TimerState before = timerStateOf(stores);
    // Two snapshots with no store change between them count as equal, so comparing them can decide
    // whether there is anything to send.
    EXPECT_FALSE(timerStateChanged(before, timerStateOf(stores)));

    (void)stores.timer.goToNextSession();
    const TimerState after = timerStateOf(stores);
    ASSERT_TRUE(timerStateChanged(before, after));
    // One payload has to carry the whole step: index 1, the 5 minute break as 300 seconds, the
    // first session done and the second active. A receiver then sees no state between the two
    // sessions.
    const Json payload = timerUpdatePayload(after);
    EXPECT_EQ(payload["activeSessionIndex"], 1);
    EXPECT_EQ(payload["type"], "break");
    EXPECT_EQ(payload["timeLeft"], 300);
    EXPECT_EQ(payload["sessionLength"], 300);
    EXPECT_EQ(payload["sessions"][0]["status"], "done");
    EXPECT_EQ(payload["sessions"][1]["status"], "active");

    // A plan written again with equal entries is still a new plan.
    stores.sessions.resetSessions();
    (void)stores.timer.goToNextSession();
    const TimerState rewritten = timerStateOf(stores);
    // The values are the same as after the first skip, so the difference is the list itself.
    // applyTimerUpdate is less strict and keeps its old list when ids and statuses match.
    EXPECT_TRUE(timerStateChanged(after, rewritten));
}

// The reader's short cut for ticks gives what reading every text in full gives, whatever the
// texts: the same copy and the same replaced fields after each one.
TEST(timer_mirror_test, reading_only_the_time_left_of_a_tick_matches_reading_it_in_full)
{
    const std::string first = toJsonText(firstUpdate());
    // Everything from the first comma on, closing brace included, so a new opening with another
    // time put before it gives a full update that differs only in timeLeft.
    const std::string rest = first.substr(first.find(','));
    Json renamed = firstUpdate();
    renamed["plant"] = plant("snake-plant", "Snake Plant");
    // The order matters, because the reader carries what it kept from one text to the next. Broken
    // texts stand between good ones to show that they neither alter the copy nor spoil the tick
    // after them. Where a second timeLeft is added, rest first loses its closing brace.
    const std::vector<std::string> texts = {
        first,
        R"({"timeLeft":1499)" + rest,  // ticks: the short cut
        R"({"timeLeft":1498)" + rest,
        R"({"timeLeft":1498)" + rest,  // the same again: nothing changes
        R"({"timeLeft":"soon")" + rest,  // a time of the wrong kind is left as it was
        R"({"timeLeft":[1)" + rest,  // not JSON once put together
        R"({"timeLeft":1e999)" + rest,  // beyond a double
        R"({"timeLeft" : 1497)" + rest,  // spaced: read in full
        R"({"timeLeft":1496)" + rest,
        toJsonText(renamed),  // another plant: read in full
        R"({"timeLeft":1495)" + toJsonText(renamed).substr(toJsonText(renamed).find(',')),
        R"({"timeLeft":1494)" + rest.substr(0, rest.size() - 1) + R"(,"timeLeft":7})",  // the last one counts
        R"({"timeLeft":1493)" + rest.substr(0, rest.size() - 1) + R"(,"timeLeft":7})",
        R"({"timeLeft":1492,)",  // cut short
        "[1491]",
    };
    // One reader serves all the texts, and both copies live through the whole sequence, so a
    // difference that arises at one text can still show at later ones.
    TimerUpdateReader reader;
    TimerState shortCut;
    TimerState full;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const TimerFields fast = reader.apply(shortCut, text);
        const Result<Json> parsed = readJsonText(text);
        // A text that does not parse counts as an update without changes. The array at the end
        // does parse, but it is no object and changes nothing either.
        const TimerFields slow = parsed ? applyTimerUpdate(full, *parsed) : TimerFields{};
        EXPECT_EQ(std::make_tuple(fast.timeLeft, fast.type, fast.plant, fast.sessions, fast.activeSessionIndex,
                                  fast.sessionLength, fast.status),
                  std::make_tuple(slow.timeLeft, slow.type, slow.plant, slow.sessions, slow.activeSessionIndex,
                                  slow.sessionLength, slow.status));
        // Equal flags are not enough, since both copies could report a change and hold different
        // values, so the contents are compared as well.
        EXPECT_EQ(toJsonText(timerUpdatePayload(shortCut)), toJsonText(timerUpdatePayload(full)));
    }
    // The texts with a second timeLeft end at 7, and the two after them, one cut short and one an
    // array, leave it there.
    EXPECT_EQ(full.timeLeft, 7);
    EXPECT_EQ(full.plant->id, "peace-lily");  // back with the texts after the other plant
}

}  // namespace
}  // namespace budtick::core
