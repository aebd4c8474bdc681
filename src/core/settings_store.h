#pragma once

#include <memory>
#include <optional>

#include "model.h"
#include "persistence.h"
#include "signal.h"

namespace budtick::core {

class AlarmOutput;
class AlarmPlayer;
class KeyValueStore;
class UsageEvents;

inline constexpr std::string_view DEFAULT_PLANT_ID = "peace-lily";
inline constexpr std::string_view DEFAULT_ALARM_ID = "digital-alarm";
inline constexpr int MAX_DAILY_FOCUS_GOAL_MINUTES = 24 * 60;

// The user's lasting choices: plant, alarm and its volume, muting, auto-play; and the desktop's
// additions, each on until the user turns it off: notifications at the end of a session, the
// main window's keyboard shortcuts, the tray icon and sending anonymous usage statistics; and a
// daily focus goal, off until the user sets one.
class SettingsStore {
public:
    SettingsStore(KeyValueStore* storage, UsageEvents& events, AlarmOutput& alarmOutput,
                  const PlantAnimationsMap& plants);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    [[nodiscard]] const PlantAnimation& plant() const { return m_plant; }
    // The plants to choose from, in picker order.
    [[nodiscard]] const PlantAnimationsMap& plants() const { return m_plants; }
    [[nodiscard]] double volume() const { return m_volume; }
    [[nodiscard]] const AlarmSound& alarm() const { return m_alarm; }
    [[nodiscard]] bool muted() const { return m_muted; }
    [[nodiscard]] bool autoplay() const { return m_autoplay; }
    [[nodiscard]] bool notifications() const { return m_notifications.value_or(true); }
    [[nodiscard]] bool keyboardShortcuts() const { return m_keyboardShortcuts.value_or(true); }
    [[nodiscard]] bool trayIcon() const { return m_trayIcon.value_or(true); }
    [[nodiscard]] bool usageStatistics() const { return m_usageStatistics.value_or(true); }
    // The daily focus goal in minutes; 0 while there is none (the default).
    [[nodiscard]] int dailyFocusGoalMinutes() const { return m_dailyFocusGoal.value_or(0); }

    void setPlant(const PlantAnimation& plant);
    void setVolume(double volume);
    void setAlarm(const AlarmSound& alarm);
    void setMuted();
    void setAutoplay();
    // Toggles, like muting: each flips its own field.
    void setNotifications();
    void setKeyboardShortcuts();
    void setTrayIcon();
    void setUsageStatistics();
    // Sets the daily focus goal, kept within MAX_DAILY_FOCUS_GOAL_MINUTES; 0 turns it off.
    void setDailyFocusGoal(int minutes);
    void playSelectedAlarm();

    [[nodiscard]] nlohmann::ordered_json storedState() const;
    // Loads what the key/value store holds now, lays the changes made since `loadedAtStart`
    // over it, and saves the result: for a key/value store that opened late.
    void takeStored(const nlohmann::ordered_json& loadedAtStart);

    Signal<> changed;

private:
    void load(const nlohmann::ordered_json& state);
    void commit();
    void flip(std::optional<bool>& onUntilTurnedOff);

    PersistedEntry m_entry;
    UsageEvents& m_events;
    AlarmOutput& m_alarmOutput;
    const PlantAnimationsMap& m_plants;
    std::unique_ptr<AlarmPlayer> m_player;  // created at the first alarm, then reused

    PlantAnimation m_plant;
    double m_volume = 50;
    AlarmSound m_alarm;
    bool m_muted = false;
    bool m_autoplay = false;
    // Written only once they have been stored or changed, after the five members above: an
    // entry that never had them keeps its text, and older copies of the program keep them as
    // members they do not know.
    std::optional<bool> m_notifications;
    std::optional<bool> m_keyboardShortcuts;
    std::optional<bool> m_trayIcon;
    std::optional<bool> m_usageStatistics;
    // Minutes, 0 for none. Written, as "dailyFocusGoal", only once set: an entry without it has
    // no goal, and a copy that drops it only loses the goal.
    std::optional<int> m_dailyFocusGoal;
    nlohmann::ordered_json m_unknownMembers = nlohmann::ordered_json::object();
};

[[nodiscard]] nlohmann::ordered_json toJson(const PlantAnimation& plant);
[[nodiscard]] nlohmann::ordered_json toJson(const AlarmSound& alarm);
// These throw StoredTypeError on a value of the wrong shape.
[[nodiscard]] PlantAnimation plantFromJson(const nlohmann::ordered_json& value);
[[nodiscard]] AlarmSound alarmFromJson(const nlohmann::ordered_json& value);

}  // namespace budtick::core
