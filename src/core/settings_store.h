#pragma once

#include <memory>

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

// The user's lasting choices: plant, alarm and its volume, muting, auto-play.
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

    void setPlant(const PlantAnimation& plant);
    void setVolume(double volume);
    void setAlarm(const AlarmSound& alarm);
    void setMuted();
    void setAutoplay();
    void playSelectedAlarm();

    [[nodiscard]] nlohmann::ordered_json storedState() const;

    Signal<> changed;

private:
    void load();
    void commit();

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
    nlohmann::ordered_json m_unknownMembers = nlohmann::ordered_json::object();
};

[[nodiscard]] nlohmann::ordered_json toJson(const PlantAnimation& plant);
[[nodiscard]] nlohmann::ordered_json toJson(const AlarmSound& alarm);
// These throw StoredTypeError on a value of the wrong shape.
[[nodiscard]] PlantAnimation plantFromJson(const nlohmann::ordered_json& value);
[[nodiscard]] AlarmSound alarmFromJson(const nlohmann::ordered_json& value);

}  // namespace budtick::core
