#include "settings_store.h"

#include <algorithm>
#include <cmath>

#include "alarm_output.h"
#include "json_text.h"
#include "log.h"
#include "usage_events.h"

namespace budtick::core {

using Json = nlohmann::ordered_json;

namespace {

// Whole minutes from 0 (no goal) to a day; anything else a stored entry holds is brought there.
int goalMinutes(double minutes)
{
    if (!std::isfinite(minutes) || minutes <= 0)
        return 0;
    return static_cast<int>(std::lround(std::min(minutes, static_cast<double>(MAX_DAILY_FOCUS_GOAL_MINUTES))));
}

}  // namespace

Json toJson(const PlantAnimation& plant)
{
    // The document as it is kept, written out: never read into a tree for a message or a save.
    return Json{{"id", plant.id},
                {"name", plant.name},
                {"animationData", preWrittenText(plant.animationData ? plant.animationData->text() : "{}")},
                {"growthEndFrame", plant.growthEndFrame}};
}

Json toJson(const AlarmSound& alarm) { return Json{{"id", alarm.id}, {"label", alarm.label}, {"src", alarm.src}}; }

PlantAnimation plantFromJson(const Json& value)
{
    PlantAnimation plant;
    plant.id = storedField(value, "id", storedString);
    plant.name = storedField(value, "name", storedString);
    plant.animationData = std::make_shared<const AnimationText>(storedMember(value, "animationData"));
    plant.growthEndFrame = storedField(value, "growthEndFrame", storedNumber);
    return plant;
}

AlarmSound alarmFromJson(const Json& value)
{
    return {storedField(value, "id", storedString), storedField(value, "label", storedString),
            storedField(value, "src", storedString)};
}

// The plants map must contain DEFAULT_PLANT_ID and DEFAULT_ALARM_ID must name a known alarm,
// because both are used before any stored entry is read. The map, events and alarm output are held
// by reference and must outlive the store.
SettingsStore::SettingsStore(KeyValueStore* storage, UsageEvents& events, AlarmOutput& alarmOutput,
                             const PlantAnimationsMap& plants)
    : m_entry(storage, storage_key::Settings)
    , m_events(events)
    , m_alarmOutput(alarmOutput)
    , m_plants(plants)
    , m_plant(plants.at(DEFAULT_PLANT_ID))
    , m_alarm(*findAlarmSound(DEFAULT_ALARM_ID))
{
    if (const std::optional<Json> state = m_entry.load())
        load(*state);
}

// Defined here because the header only forward-declares AlarmPlayer, and the unique_ptr needs the
// complete type to delete it.
SettingsStore::~SettingsStore() = default;

void SettingsStore::load(const Json& state)
{
    const std::string_view key = m_entry.key();
    for (const auto& [member, value] : state.items()) {
        if (member == "plant")
            loadField(key, member, value, [this](const Json& v) { m_plant = plantFromJson(v); });
        else if (member == "volume")
            loadField(key, member, value, [this](const Json& v) { m_volume = storedNumber(v); });
        else if (member == "alarm")
            loadField(key, member, value, [this](const Json& v) { m_alarm = alarmFromJson(v); });
        else if (member == "muted")
            loadField(key, member, value, [this](const Json& v) { m_muted = storedBool(v); });
        else if (member == "autoplay")
            loadField(key, member, value, [this](const Json& v) { m_autoplay = storedBool(v); });
        else if (member == "notifications")
            loadField(key, member, value, [this](const Json& v) { m_notifications = storedBool(v); });
        else if (member == "keyboardShortcuts")
            loadField(key, member, value, [this](const Json& v) { m_keyboardShortcuts = storedBool(v); });
        else if (member == "trayIcon")
            loadField(key, member, value, [this](const Json& v) { m_trayIcon = storedBool(v); });
        else if (member == "usageStatistics")
            loadField(key, member, value, [this](const Json& v) { m_usageStatistics = storedBool(v); });
        else if (member == "dailyFocusGoal")
            loadField(key, member, value, [this](const Json& v) { m_dailyFocusGoal = goalMinutes(storedNumber(v)); });
        else
            keepUnknownMember(key, member, value, m_unknownMembers);
    }
}

Json SettingsStore::storedState() const
{
    Json state{{"plant", toJson(m_plant)},
               {"volume", m_volume},
               {"alarm", toJson(m_alarm)},
               {"muted", m_muted},
               {"autoplay", m_autoplay}};
    for (const auto& [member, value] : {std::pair{"notifications", m_notifications},
                                        {"keyboardShortcuts", m_keyboardShortcuts},
                                        {"trayIcon", m_trayIcon},
                                        {"usageStatistics", m_usageStatistics}}) {
        if (value)
            state[member] = *value;
    }
    if (m_dailyFocusGoal)
        state["dailyFocusGoal"] = *m_dailyFocusGoal;
    for (const auto& [member, value] : m_unknownMembers.items())
        state[member] = value;
    return state;
}

void SettingsStore::takeStored(const Json& loadedAtStart)
{
    // The current state is captured as an argument before load overwrites the fields it is built
    // from.
    const Json state = changesOverStored(m_entry.load(), loadedAtStart, storedState());
    // load only adds unknown members, so the old ones are cleared first and the merged state
    // decides which remain.
    m_unknownMembers = Json::object();
    load(state);
    commit();
}

// The save precedes the notification, so slots run with the entry already written.
void SettingsStore::commit()
{
    m_entry.save(storedState());
    changed.notify();
}

void SettingsStore::setPlant(const PlantAnimation& plant)
{
    m_events.capture("plant-changed", Json{{"plant", toJson(plant)}});
    m_plant = plant;
    commit();
}

void SettingsStore::setVolume(double volume)
{
    // Held as a percentage; playSelectedAlarm divides it by 100.
    m_volume = volume;
    commit();
}

void SettingsStore::setAlarm(const AlarmSound& alarm)
{
    m_events.capture("alarm-changed", Json{{"alarm", toJson(alarm)}});
    m_alarm = alarm;
    commit();
}

void SettingsStore::setMuted()
{
    m_muted = !m_muted;
    commit();
}

void SettingsStore::setAutoplay()
{
    // Computed once, so the event and the field carry the same new value.
    const bool enabled = !m_autoplay;
    m_events.capture("autoplay-toggled", Json{{"enabled", enabled}});
    m_autoplay = enabled;
    commit();
}

// Empty counts as on, so the first flip yields false and the next true. The optional then holds a
// value, and storedState writes it from that point.
void SettingsStore::flip(std::optional<bool>& onUntilTurnedOff)
{
    onUntilTurnedOff = !onUntilTurnedOff.value_or(true);
    commit();
}

void SettingsStore::setNotifications() { flip(m_notifications); }

void SettingsStore::setKeyboardShortcuts() { flip(m_keyboardShortcuts); }

void SettingsStore::setTrayIcon() { flip(m_trayIcon); }

void SettingsStore::setUsageStatistics() { flip(m_usageStatistics); }

void SettingsStore::setDailyFocusGoal(int minutes)
{
    m_dailyFocusGoal = goalMinutes(minutes);
    commit();
}

void SettingsStore::playSelectedAlarm()
{
    const double volume = m_volume;
    const AlarmSound alarm = m_alarm;
    // Returning here also avoids creating a player while muted or when the alarm has no source.
    if (m_muted || alarm.src.empty())
        return;

    // The first audible alarm creates the player; later ones give it a new source only if the
    // alarm has changed.
    if (!m_player)
        m_player = m_alarmOutput.createPlayer(alarm.src);
    else if (m_player->source() != alarm.src)
        m_player->setSource(alarm.src);
    // The player takes a fraction: 50 becomes 0.5, with no truncation since volume is a double.
    m_player->setVolume(volume / 100);
    // The same player serves each alarm, so it is rewound before it plays again.
    m_player->rewind();
    // A playback failure is only logged; the caller gets no result and the settings are
    // unaffected.
    if (const Result<void> played = m_player->play(); !played)
        log::error(log::CORE, "Couldn't play audio: " + played.error().message);
}

}  // namespace budtick::core
