/*
 * Checks how the settings store plays the chosen alarm and which events its setters raise. The
 * fake alarm player writes its calls to a log shared with the fixture, so the tests can compare
 * their exact order. Volume and source are settings that reach the player only when
 * playSelectedAlarm() runs. The setters for switches take no value and flip the current one, so
 * calling one twice restores it.
 */
#include "core/settings_store.h"

#include <gtest/gtest.h>

#include "core/json_text.h"

#include "support/store_fixture.h"

namespace budtick::core {
namespace {

using testing::LogCapture;
using testing::StoreFixture;

TEST(settings_store_test, alarm_uses_one_player_switching_source_volume_and_rewinding)
{
    StoreFixture f;
    SettingsStore& settings = f.open().settings;
    // A reference to the live log, which grows with later calls.
    const auto& calls = f.alarms.log->calls;

    // The setting runs from 0 to 100 and the player's volume from 0 to 1. No player exists until
    // the first alarm is played.
    settings.setVolume(0);
    settings.playSelectedAlarm();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"create:/alarms/digital-alarm.mp3", "volume:0.000000", "rewind",
                                        "play:/alarms/digital-alarm.mp3"}));

    settings.setAlarm(*findAlarmSound("bell"));
    settings.setVolume(100);
    settings.playSelectedAlarm();
    // The second play keeps the source but sets the volume and rewinds again; without the rewind a
    // finished sound would not start over.
    settings.playSelectedAlarm();
    EXPECT_EQ(f.alarms.log->playersCreated, 1);
    // Skips the four calls of the first alarm.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
              (std::vector<std::string>{"source:/alarms/bell.mp3", "volume:1.000000", "rewind", "play:/alarms/bell.mp3",
                                        "volume:1.000000", "rewind", "play:/alarms/bell.mp3"}));
}

TEST(settings_store_test, muted_or_sourceless_alarms_play_nothing)
{
    StoreFixture f;
    SettingsStore& settings = f.open().settings;
    settings.setMuted();
    settings.playSelectedAlarm();
    settings.setMuted();  // unmuting afterwards does not play the missed alarm
    EXPECT_TRUE(f.alarms.log->calls.empty());

    settings.setAlarm({"none", "None", ""});
    settings.playSelectedAlarm();
    EXPECT_TRUE(f.alarms.log->calls.empty());
}

TEST(settings_store_test, a_failed_start_is_logged_and_not_retried)
{
    StoreFixture f;
    SettingsStore& settings = f.open().settings;
    // Makes the fake player report this failure when it is started.
    f.alarms.log->failure = "no sound device";
    LogCapture log;
    settings.playSelectedAlarm();
    EXPECT_TRUE(log.contains(log::Level::Error, "Couldn't play audio: no sound device"));
    // The failed start is the last call in the log, so nothing was tried after it.
    EXPECT_EQ(f.alarms.log->calls.back(), "play:/alarms/digital-alarm.mp3");
}

TEST(settings_store_test, toggles_and_choices_raise_their_events)
{
    StoreFixture f;
    SettingsStore& settings = f.open().settings;
    EXPECT_EQ(settings.plant().id, "peace-lily");
    EXPECT_EQ(settings.alarm().id, "digital-alarm");
    EXPECT_EQ(settings.volume(), 50);

    // Two flips raise two events with the new values, true and then false, and end where they
    // began.
    settings.setAutoplay();
    settings.setAutoplay();
    EXPECT_FALSE(settings.autoplay());
    settings.setPlant(settings.plant());  // the chosen plant again still reports
    settings.setAlarm(*findAlarmSound("chime"));

    ASSERT_EQ(f.events.names(),
              (std::vector<std::string>{"autoplay-toggled", "autoplay-toggled", "plant-changed", "alarm-changed"}));
    EXPECT_EQ(toJsonText(f.events.events()[0].properties), R"({"enabled":true})");
    EXPECT_EQ(toJsonText(f.events.events()[1].properties), R"({"enabled":false})");
    EXPECT_EQ(
        toJsonText(f.events.events()[2].properties),
        R"({"plant":{"id":"peace-lily","name":"Peace Lily","animationData":{"nm":"peace-lily","fr":24},"growthEndFrame":102}})");
    EXPECT_EQ(toJsonText(f.events.events()[3].properties),
              R"({"alarm":{"id":"chime","label":"Chime","src":"/alarms/chime.mp3"}})");
}

}  // namespace
}  // namespace budtick::core
