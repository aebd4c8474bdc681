#include "core/persistence.h"

#include <gtest/gtest.h>

#include "support/nested_json.h"
#include "support/store_fixture.h"

namespace budtick::core {
namespace {

using testing::FakeTickSource;
using testing::LogCapture;
using testing::StoreFixture;

TEST(persistence_test, a_loaded_unstarted_focus_session_is_stored_byte_for_byte)
{
    StoreFixture f;
    f.open();
    // Plans are given in minutes and the timer counts seconds, so 25 is stored as 1500. The whole
    // text is compared, which also fixes the member order, numbers without a decimal point and the
    // version beside the state.
    f.applyPlan({{25, "focus"}});
    EXPECT_EQ(f.storage.entries().at("timer-store"),
              R"({"state":{"timeLeft":1500,"sessionLength":1500,"type":"focus","status":"idle"},"version":0})");
}

TEST(persistence_test, applying_quick_stores_the_plan_in_member_order)
{
    StoreFixture f;
    f.open();
    f.applyPlan(PRESET_OPTIONS[2].sessions, "quick");
    // The test does not know the session ids in advance, so the expected text takes them from the
    // live list.
    const auto& sessions = *f.stores->sessions.sessions();
    std::string expected = R"({"state":{"sessions":[)";
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        // The cast keeps std::to_string from writing 25 as 25.000000; it is exact only while the
        // preset uses whole minutes. The status comes from the position rather than from s.status,
        // so a wrongly marked session fails the comparison.
        const Session& s = sessions[i];
        expected += (i ? "," : "") + std::string(R"({"id":")") + s.id + R"(","duration":)"
            + std::to_string(static_cast<int>(s.duration)) + R"(,"type":")" + s.type + R"(","status":")"
            + (i == 0 ? "active" : "upcoming") + "\"}";
    }
    expected += R"(],"activeSessionIndex":0,"customPresets":[],"preset":"quick"},"version":0})";
    EXPECT_EQ(sessions.size(), 6u);
    EXPECT_EQ(f.storage.entries().at("sessions"), expected);
}

TEST(persistence_test, settings_and_custom_presets_are_written_in_member_order)
{
    StoreFixture f;
    Stores& s = f.open();
    // The quotes in the label have to come out escaped, and 2.5 has to keep its fraction.
    s.sessions.createCustomPreset({"p1", "Mine \"x\"", "", {{2.5, "focus"}}, true});
    EXPECT_NE(
        f.storage.entries()
            .at("sessions")
            .find(
                R"("customPresets":[{"id":"p1","label":"Mine \"x\"","description":"","sessions":[{"duration":2.5,"type":"focus"}],"custom":true}])"),
        std::string::npos);
    // One changed member writes the whole state: the plant and the alarm go in as complete
    // objects, not as ids.
    s.settings.setVolume(30);
    EXPECT_EQ(
        f.storage.entries().at("settings"),
        R"({"state":{"plant":{"id":"peace-lily","name":"Peace Lily","animationData":{"nm":"peace-lily","fr":24},"growthEndFrame":102},)"
        R"("volume":30,"alarm":{"id":"digital-alarm","label":"Digital Alarm","src":"/alarms/digital-alarm.mp3"},)"
        R"("muted":false,"autoplay":false},"version":0})");
}

TEST(persistence_test, a_running_countdown_comes_back_paused_with_its_last_tick)
{
    StoreFixture f;
    Stores& s = f.open();
    f.applyPlan({{25, "focus"}, {5, "break"}});
    s.timer.startTimer();
    // One second takes the countdown from 1500 to 1499. That value has to reach the storage with
    // the tick itself, since nothing after this line asks for a save.
    f.tickAfterMs(1000);
    f.stores.reset();  // the process ends without a word

    Stores& again = f.open();
    // A restart never resumes a countdown by itself: it comes back paused and without a tick until
    // the user starts it. The time between the two runs is not taken off, so 1499 stands.
    EXPECT_EQ(again.timer.status(), TimerStatus::Paused);
    EXPECT_EQ(again.timer.timeLeft(), 1499);
    EXPECT_EQ(again.timer.sessionLength(), 1500);
    EXPECT_FALSE(again.timer.hasTick());
    EXPECT_EQ(again.sessions.activeSessionIndex(), 0);
    EXPECT_EQ(again.sessions.sessions()->size(), 2u);
}

// A stored text that cannot be used as a whole, with the level and the beginning of the message
// expected for it. The name becomes part of the test's name, so it has to be unique and hold only
// letters, digits and underscores.
struct UnusableCase {
    const char* name;
    const char* text;
    log::Level level;
    const char* logged;
};

// Lets gtest show the stored text of a failing case; without it the struct would be printed as raw
// bytes.
void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.text; }

class persistence_unusable_test : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(persistence_unusable_test, keeps_initial_values_says_why_once_and_replaces_the_text_at_the_first_change)
{
    StoreFixture f;
    f.storage.write("settings", GetParam().text);
    LogCapture log;
    Stores& s = f.open();
    EXPECT_EQ(s.settings.volume(), 50);
    EXPECT_EQ(s.settings.plant().id, "peace-lily");
    // Only "settings" has a text here. The other two keys are absent, which is the normal first
    // start and logs nothing.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, GetParam().level);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix and leaves the rest of the message free.
    EXPECT_EQ(log.lines[0].text.rfind(GetParam().logged, 0), 0u) << log.lines[0].text;
    EXPECT_NE(log.lines[0].text.find("starting from the initial values"), std::string::npos);
    EXPECT_EQ(f.storage.entries().at("settings"), GetParam().text) << "loading writes nothing";

    // setMuted() takes no value and flips the flag, here from false to true. The save it causes
    // writes a complete state in place of the unusable text.
    s.settings.setMuted();
    EXPECT_EQ(f.storage.entries().at("settings").find(R"("muted":true,"autoplay":false},"version":0})")
                  != std::string::npos,
              true);
}

// The cases fail at successive stages: parsing, the top-level object, the version, then the
// "state" object. Only the foreign version is an Error. Its volume of 30 is well formed but still
// not taken, because members of another version may mean something else.
INSTANTIATE_TEST_SUITE_P(
    persistence_test, persistence_unusable_test,
    ::testing::Values(
        UnusableCase{"not_json", "{\"state\":", log::Level::Warning, R"(the stored "settings" is not valid JSON)"},
        UnusableCase{"nan", R"({"state":{"volume":NaN},"version":0})", log::Level::Warning,
                     R"(the stored "settings" is not valid JSON)"},
        UnusableCase{"invalid_utf8", "{\"state\":{\"volume\":30,\"x\":\"\xff\"},\"version\":0}", log::Level::Warning,
                     R"(the stored "settings" is not valid JSON)"},
        UnusableCase{"other_version", R"({"state":{"volume":30},"version":1})", log::Level::Error,
                     R"(the stored state "settings" has version 1 and could not be migrated)"},
        UnusableCase{"no_state", R"({"version":0})", log::Level::Warning,
                     R"(the stored "settings" has no "state" object)"},
        UnusableCase{"state_not_object", R"({"state":[1],"version":0})", log::Level::Warning,
                     R"(the stored "settings" has no "state" object)"},
        UnusableCase{"not_an_object", "[]", log::Level::Warning, R"(the stored "settings" is not a JSON object)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(persistence_test, stored_members_replace_initial_values_one_by_one)
{
    StoreFixture f;
    f.storage.write("settings", R"({"state":{"volume":30}})");  // no version counts as 0
    f.storage.write("sessions", R"({"state":{"preset":"deep","future":{"a":[1,2]}},"version":0})");
    // A version that is not a number does not stop loading: timeLeft becomes 12 below, whereas a
    // numeric version 1 makes the "settings" text unusable in the cases above.
    f.storage.write("timer-store", R"({"state":{"timeLeft":12,"extra":true},"version":"x"})");
    Stores& s = f.open();
    EXPECT_EQ(s.settings.volume(), 30);
    EXPECT_EQ(s.settings.alarm().id, "digital-alarm");
    EXPECT_FALSE(s.settings.muted());
    EXPECT_FALSE(s.settings.autoplay());
    EXPECT_EQ(s.sessions.preset(), "deep");
    // The "sessions" text has a preset but no plan, so the plan keeps its initial empty list.
    EXPECT_TRUE(s.sessions.sessions()->empty());
    EXPECT_EQ(s.timer.timeLeft(), 12);

    // Unknown members: kept after the known ones by "sessions", dropped by "timer-store".
    s.sessions.updatePreset("quick");
    // The save fills in the members the old text lacked. An index without a value is written as
    // null rather than left out.
    EXPECT_EQ(
        f.storage.entries().at("sessions"),
        R"({"state":{"sessions":[],"activeSessionIndex":null,"customPresets":[],"preset":"quick","future":{"a":[1,2]}},"version":0})");
    // The stored text had no sessionLength, so that is still 0 and the reset takes timeLeft from
    // 12 to 0.
    s.timer.resetTimer();
    EXPECT_EQ(f.storage.entries().at("timer-store"),
              R"({"state":{"timeLeft":0,"sessionLength":0,"type":"focus","status":"idle"},"version":0})");
}

TEST(persistence_test, the_stored_plant_and_alarm_are_used_as_stored)
{
    StoreFixture f;
    f.storage.write(
        "settings",
        R"({"state":{"plant":{"id":"snake-plant","name":"Old Name","animationData":{"v":"5.7.0"},"growthEndFrame":310},)"
        R"("alarm":{"id":"bell","label":"Bell","src":"/alarms/bell.mp3"},"muted":true,"autoplay":true,"theme":"x"},"version":0})");
    Stores& s = f.open();
    EXPECT_EQ(s.settings.plant().name, "Old Name");
    EXPECT_EQ(s.settings.plant().animationData->text(), R"({"v":"5.7.0"})");
    EXPECT_EQ(s.settings.alarm().src, "/alarms/bell.mp3");
    EXPECT_TRUE(s.settings.muted());
    EXPECT_TRUE(s.settings.autoplay());
    s.settings.setVolume(10);
    EXPECT_NE(f.storage.entries().at("settings").find(R"("autoplay":true,"theme":"x"},"version":0})"),
              std::string::npos);
}

// The desktop's switches start on and are written only once turned: after the five members,
// before the members this copy does not know. A new start reads them back as stored.
TEST(persistence_test, the_desktop_switches_are_written_once_turned_and_read_back)
{
    StoreFixture f;
    f.storage.write("settings", R"({"state":{"volume":30,"theme":"x"},"version":0})");
    {
        Stores& s = f.open();
        EXPECT_TRUE(s.settings.notifications());
        EXPECT_TRUE(s.settings.keyboardShortcuts());
        EXPECT_TRUE(s.settings.trayIcon());
        EXPECT_TRUE(s.settings.usageStatistics());
        // The switches are turned in a different order from the one they are written in, so the
        // text shows a fixed order. keyboardShortcuts is not turned and has to be missing from it.
        s.settings.setUsageStatistics();
        s.settings.setTrayIcon();
        s.settings.setNotifications();
        EXPECT_NE(
            f.storage.entries()
                .at("settings")
                .find(
                    R"("autoplay":false,"notifications":false,"trayIcon":false,"usageStatistics":false,"theme":"x"},"version":0})"),
            std::string::npos);
        // Turned back to its initial value, the switch still stays in the text: having been turned
        // is what counts, not differing from the default.
        s.settings.setNotifications();
    }
    Stores& s = f.open();
    EXPECT_TRUE(s.settings.notifications());
    EXPECT_TRUE(s.settings.keyboardShortcuts());
    EXPECT_FALSE(s.settings.trayIcon());
    EXPECT_FALSE(s.settings.usageStatistics());
    // Reading back and saving keep "notifications" as true, although a switch that was never
    // turned would be on as well.
    EXPECT_NE(f.storage.entries()
                  .at("settings")
                  .find(R"("notifications":true,"trayIcon":false,"usageStatistics":false,"theme")"),
              std::string::npos);
}

// The daily focus goal is off in an entry without it (whose text loading leaves alone), is
// written once set, after the desktop switches and before the members this copy does not know,
// and is read back within its bounds; a stored goal that is no number leaves it off.
TEST(persistence_test, the_daily_focus_goal_is_off_until_set_and_read_back_within_bounds)
{
    const std::string withoutGoal = R"({"state":{"volume":30,"trayIcon":false,"theme":"x"},"version":0})";
    {
        StoreFixture f;
        f.storage.write("settings", withoutGoal);
        Stores& s = f.open();
        EXPECT_EQ(s.settings.dailyFocusGoalMinutes(), 0);
        EXPECT_EQ(f.storage.entries().at("settings"), withoutGoal);
        s.settings.setDailyFocusGoal(90);
        EXPECT_NE(f.storage.entries().at("settings").find(R"("trayIcon":false,"dailyFocusGoal":90,"theme":"x"})"),
                  std::string::npos);
        EXPECT_EQ(f.open().settings.dailyFocusGoalMinutes(), 90);
        f.stores->settings.setDailyFocusGoal(0);
        EXPECT_EQ(f.open().settings.dailyFocusGoalMinutes(), 0);
    }
    const std::pair<const char*, int> stored[] = {
        {"120", 120}, {"1e9", MAX_DAILY_FOCUS_GOAL_MINUTES}, {"-5", 0}, {"44.6", 45}, {R"("an hour")", 0}, {"null", 0},
    };
    for (const auto& [value, minutes] : stored) {
        StoreFixture f;
        f.storage.write("settings",
                        std::string(R"({"state":{"volume":30,"dailyFocusGoal":)") + value + R"(},"version":0})");
        Stores& s = f.open();
        EXPECT_EQ(s.settings.dailyFocusGoalMinutes(), minutes) << value;
        EXPECT_EQ(s.settings.volume(), 30) << value;
    }
}

TEST(persistence_test, members_of_the_wrong_type_keep_their_initial_value_with_a_warning)
{
    StoreFixture f;
    // Types are not converted: the number 1 is no boolean, and a plant with a numeric id and
    // nothing else is no plant. Only autoplay is usable here.
    f.storage.write("settings",
                    R"({"state":{"volume":"loud","muted":1,"autoplay":true,"plant":{"id":3}},"version":0})");
    // An object is no list of sessions, 1.5 is no index, and the one custom preset lacks the
    // members it needs.
    f.storage.write(
        "sessions",
        R"({"state":{"sessions":{"a":1},"activeSessionIndex":1.5,"customPresets":[{"id":"p"}],"preset":"deep"},"version":0})");
    // null does not count as 0, and a status has to be one of the known words as well as a string.
    f.storage.write("timer-store",
                    R"({"state":{"timeLeft":null,"sessionLength":60,"type":7,"status":"sleeping"},"version":0})");
    LogCapture log;
    Stores& s = f.open();

    EXPECT_EQ(s.settings.volume(), 50);
    EXPECT_FALSE(s.settings.muted());
    EXPECT_TRUE(s.settings.autoplay());
    EXPECT_EQ(s.settings.plant().id, "peace-lily");
    EXPECT_TRUE(s.sessions.sessions()->empty());
    EXPECT_EQ(s.sessions.activeSessionIndex(), std::nullopt);
    EXPECT_TRUE(s.sessions.customPresets().empty());
    // The good members beside the bad ones are still taken: here the preset, and the session
    // length of 60 below.
    EXPECT_EQ(s.sessions.preset(), "deep");
    EXPECT_EQ(s.timer.timeLeft(), 0);
    EXPECT_EQ(s.timer.sessionLength(), 60);
    EXPECT_EQ(s.timer.type(), "focus");
    EXPECT_EQ(s.timer.status(), TimerStatus::Idle);
    // The nested "sessions" entry is spelled out in full, since "sessions" alone would also match
    // the store's name in the messages about its other members.
    for (const char* member : {"\"volume\"", "\"muted\"", "\"plant\"", "\"sessions\" member \"sessions\"",
                               "\"activeSessionIndex\"", "\"customPresets\"", "\"timeLeft\"", "\"type\"", "\"status\""})
        EXPECT_TRUE(log.contains(log::Level::Warning, member)) << member;
}

TEST(persistence_test, a_wrong_element_is_named_down_to_its_member)
{
    StoreFixture f;
    // A single bad session, here the third with its duration as a string, discards the whole plan,
    // because a plan with a gap would be a different plan. Custom presets do not depend on each
    // other, so the three bad ones are dropped one at a time and "g" stays.
    f.storage.write(
        "sessions",
        R"({"state":{"sessions":[)"
        R"({"id":"a","duration":25,"type":"focus","status":"active"},)"
        R"({"id":"b","duration":5,"type":"break","status":"upcoming"},)"
        R"({"id":"c","duration":"25","type":"focus","status":"upcoming"}],)"
        R"("customPresets":[{"id":"g","label":"G","description":"","sessions":[]},)"
        R"({"id":"p","label":"P","description":"","sessions":[{"duration":1,"type":"focus"},{"duration":2}]},42,)"
        R"({"id":"n","label":"N","description":null,"sessions":[]}],)"
        R"("preset":"deep"},"version":0})");
    f.storage.write("settings",
                    R"({"state":{"alarm":{"id":"bell","label":false,"src":"/alarms/bell.mp3"}},"version":0})");
    LogCapture log;
    Stores& s = f.open();
    EXPECT_TRUE(s.sessions.sessions()->empty());
    ASSERT_EQ(s.sessions.customPresets().size(), 1u) << "a bad preset is left out alone";
    EXPECT_EQ(s.sessions.customPresets()[0].id, "g");
    EXPECT_EQ(s.sessions.preset(), "deep");
    EXPECT_EQ(s.settings.alarm().id, "digital-alarm");

    // Comparing the whole list fixes the number of messages and their order as well as their
    // wording. Positions count from 0: [2] is the third session, and
    // "customPresets"[1]."sessions"[1] is the second session of the second preset. Members that
    // keep an initial value and elements that are left out end in different words.
    EXPECT_EQ(
        log.texts(),
        (std::vector<std::string>{
            R"(the stored "sessions" member "sessions"[2]."duration" is not a number; keeping its initial value)",
            R"(the stored "sessions" member "customPresets"[1]."sessions"[1]."type" is not present; leaving that element out)",
            R"(the stored "sessions" member "customPresets"[2] is not an object; leaving that element out)",
            R"(the stored "sessions" member "customPresets"[3]."description" is not a string; leaving that element out)",
            R"(the stored "settings" member "alarm"."label" is not a string; keeping its initial value)",
        }));
}

using testing::nestedArrays;

TEST(persistence_test, deeply_nested_members_are_left_out_with_a_warning_and_never_crash)
{
    StoreFixture f;
    // Nested deep enough to exhaust the stack of a recursive copy at start, or of a recursive
    // writer at the next save.
    f.storage.write("settings",
                    R"({"state":{"plant":{"id":"snake-plant","name":"Snake Plant","animationData":)"
                        + nestedArrays(100'000, "1") + R"(,"growthEndFrame":310},)" + R"("volume":30,"extra":)"
                        + nestedArrays(30'000, "") + R"(,"kept":)" + nestedArrays(40, "{\"a\":1}")
                        + R"(},"version":0})");
    // Of the three nested values only the 40 levels of "kept" are within the limit; the 100,000 of
    // the plant and the 30,000 of "extra" are beyond it.
    LogCapture log;
    Stores& s = f.open();
    EXPECT_EQ(s.settings.volume(), 30);
    EXPECT_EQ(s.settings.plant().id, "peace-lily");
    // Only the start of the path is checked, so the test does not depend on how much of a very
    // long path the message shows.
    EXPECT_TRUE(log.contains(log::Level::Warning, R"(the stored "settings" member "plant"."animationData"[0][0])"));
    EXPECT_TRUE(log.contains(log::Level::Warning, "levels deep; keeping its initial value"));
    EXPECT_TRUE(log.contains(log::Level::Warning, R"(the stored "settings" member "extra"[0][0])"));
    // An unknown member has no initial value to go back to, so it is dropped, while the plant
    // falls back to the peace lily.
    EXPECT_TRUE(log.contains(log::Level::Warning, "levels deep; dropping it"));
    EXPECT_EQ(log.lines.size(), 2u);

    // The save writes the unknown members again, so it shows that "extra" is really gone and that
    // "kept" came through whole.
    s.settings.setMuted();
    const std::string& saved = f.storage.entries().at("settings");
    EXPECT_EQ(saved.find("\"extra\""), std::string::npos);
    EXPECT_NE(saved.find(R"("autoplay":false,"kept":)" + nestedArrays(40, R"({"a":1})") + "},"), std::string::npos);
}

TEST(persistence_test, a_number_out_of_range_spoils_only_its_member)
{
    StoreFixture f;
    // 1e999 is valid JSON but larger than a double can hold, about 1.8e308. The text therefore
    // still has to parse, unlike the one with NaN, and the fault stays with the member that holds
    // the number.
    f.storage.write("sessions",
                    R"({"state":{"sessions":[{"id":"a","duration":25,"type":"focus","status":"active"},)"
                    R"({"id":"b","duration":1e999,"type":"break","status":"upcoming"}],)"
                    R"("activeSessionIndex":0,"preset":"deep","big":{"n":[-1e400]}},"version":0})");
    f.storage.write("timer-store", R"({"state":{"timeLeft":1e999,"sessionLength":60,"status":"paused"},"version":0})");
    LogCapture log;
    Stores& s = f.open();
    EXPECT_TRUE(s.sessions.sessions()->empty());
    // Members are judged separately: the index is taken as stored even though the plan beside it
    // was not.
    EXPECT_EQ(s.sessions.activeSessionIndex(), 0);
    EXPECT_EQ(s.sessions.preset(), "deep");
    EXPECT_EQ(s.timer.timeLeft(), 0);
    EXPECT_EQ(s.timer.sessionLength(), 60);
    EXPECT_EQ(s.timer.status(), TimerStatus::Paused);

    // The search for such numbers goes into unknown members too, and the message gives the path
    // down to the array element.
    EXPECT_EQ(
        log.texts(),
        (std::vector<std::string>{
            R"(the stored "sessions" member "sessions"[1]."duration" holds a number out of range; keeping its initial value)",
            R"(the stored "sessions" member "big"."n"[0] holds a number out of range; dropping it)",
            R"(the stored "timer-store" member "timeLeft" holds a number out of range; keeping its initial value)",
        }));
    // This save has to leave out "big", since a number without a finite value cannot be written as
    // JSON.
    s.sessions.updatePreset("quick");
    EXPECT_EQ(f.storage.entries().at("sessions"),
              R"({"state":{"sessions":[],"activeSessionIndex":0,"customPresets":[],"preset":"quick"},"version":0})");
}

// What a user had before a start at which another process held the store locked.
KeyValueStore::Entries storeHeldAtTheStart(StoreFixture& f)
{
    // Leaves a paused countdown at 1499 of 1500 seconds, a plan of two sessions, the custom preset
    // "p1", volume 30 and autoplay on.
    Stores& s = f.open();
    f.applyPlan({{25, "focus"}, {5, "break"}});
    s.sessions.createCustomPreset({"p1", "Mine", "", {{2.5, "focus"}}, true});
    s.timer.startTimer();
    f.tickAfterMs(1000);
    s.timer.pauseTimer();
    s.settings.setVolume(30);
    s.settings.setAutoplay();
    f.stores.reset();
    // Closed only after the first run has saved everything, so it is the next f.open() that finds
    // the storage unreadable. The entries are returned by value, for comparison after later saves.
    f.storage.startClosed();
    return f.storage.entries();
}

TEST(persistence_test, a_store_that_opens_late_is_loaded_beneath_the_changes_made_meanwhile)
{
    StoreFixture f;
    KeyValueStore::Entries before = storeHeldAtTheStart(f);
    FakeTickSource retries;
    // The empty deleter lets the storage hold a shared pointer to a tick source that lives on the
    // stack. Firing that source plays one attempt to open the storage.
    f.storage.retryPendingWith(std::shared_ptr<TickSource>(&retries, [](TickSource*) {}));
    LogCapture log;

    Stores& s = f.open();
    EXPECT_EQ(s.settings.volume(), 50) << "nothing stored can be read yet";
    s.timer.clearTimer();  // as the timer page does with an empty plan
    s.settings.setMuted();
    // The storage is still unavailable, so this attempt fails, and the change to muted has to wait
    // in memory.
    retries.fire();
    EXPECT_EQ(f.storage.entries(), before) << "initial values are never saved over the stored ones";

    f.storage.setUnavailable(false);
    retries.fire();
    EXPECT_FALSE(f.storage.waitsToOpen());
    // The stored volume wins because nobody touched the volume meanwhile. Changes are kept member
    // by member, not store by store, so muted stays as the user set it.
    EXPECT_EQ(s.settings.volume(), 30);
    EXPECT_TRUE(s.settings.autoplay());
    EXPECT_TRUE(s.settings.muted()) << "the change made meanwhile";
    EXPECT_EQ(s.sessions.sessions()->size(), 2u);
    EXPECT_EQ(s.sessions.customPresets().size(), 1u);
    // Clearing a timer that was already empty does not count as a change, so the stored countdown
    // comes back instead of being wiped.
    EXPECT_EQ(s.timer.timeLeft(), 1499);
    EXPECT_EQ(s.timer.status(), TimerStatus::Paused);

    // The merged state is written back, and muted is all that may differ from the earlier text. 13
    // is the length of "muted":false with its quotes.
    before.at("settings").replace(before.at("settings").find("\"muted\":false"), 13, "\"muted\":true");
    EXPECT_EQ(f.storage.entries(), before);
    // Once the storage is open the retries have to stop ticking.
    EXPECT_EQ(retries.runningCount(), 0);
    EXPECT_TRUE(log.contains(log::Level::Info, "the state store is open now"));
}

TEST(persistence_test, a_plan_applied_before_the_store_opens_is_kept_with_its_countdown_beside_the_stored_presets)
{
    StoreFixture f;
    storeHeldAtTheStart(f);
    FakeTickSource retries;
    f.storage.retryPendingWith(std::shared_ptr<TickSource>(&retries, [](TickSource*) {}));

    Stores& s = f.open();
    // This plan and its countdown are changes made before the stored state is known, so they have
    // to win over the stored plan of two sessions and its paused timer.
    f.applyPlan(PRESET_OPTIONS[2].sessions, "quick");
    s.sessions.createCustomPreset({"p2", "New", "", {{10, "focus"}}, true});
    s.timer.startTimer();
    f.tickAfterMs(3000);
    f.storage.setUnavailable(false);
    retries.fire();

    EXPECT_EQ(s.sessions.preset(), "quick");
    EXPECT_EQ(s.sessions.sessions()->size(), 6u);
    // Custom presets are joined rather than replaced: the stored one comes first and the new one
    // after it.
    ASSERT_EQ(s.sessions.customPresets().size(), 2u);
    EXPECT_EQ(s.sessions.customPresets()[0].id, "p1");
    EXPECT_EQ(s.sessions.customPresets()[1].id, "p2");
    EXPECT_EQ(s.timer.status(), TimerStatus::Running) << "the running countdown goes on";
    EXPECT_TRUE(s.timer.hasTick());
    // The settings were not touched in this run, so they come from the storage as they were.
    EXPECT_EQ(s.settings.volume(), 30);
    EXPECT_NE(f.storage.entries().at("sessions").find(R"("preset":"quick")"), std::string::npos);
    // The stored countdown has to be the live one, so the expected number is read from the timer
    // instead of being the 1499 of the earlier run.
    EXPECT_NE(f.storage.entries()
                  .at("timer-store")
                  .find(R"("timeLeft":)" + std::to_string(static_cast<int>(s.timer.timeLeft()))),
              std::string::npos);
}

TEST(persistence_test, without_a_store_the_stores_run_from_initial_values_and_warn_at_each_change)
{
    testing::StoreFixture f;
    LogCapture log;
    // The null pointer stands where the storage would be. The fixture only lends the other
    // services, and f.open() is not called.
    Stores stores(StoreServices{nullptr, f.events, f.clock, f.ticks, f.alarms, f.plants});
    stores.timer.setTimer(60, "focus");
    stores.settings.setMuted();
    // Changes still take effect in memory; the warnings say, by key, that they will not outlast
    // the run.
    EXPECT_EQ(stores.timer.timeLeft(), 60);
    EXPECT_TRUE(log.contains(log::Level::Warning, "\"timer-store\" changed but is not saved"));
    EXPECT_TRUE(log.contains(log::Level::Warning, "\"settings\" changed but is not saved"));
}

}  // namespace
}  // namespace budtick::core
