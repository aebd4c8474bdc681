#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model.h"
#include "persistence.h"
#include "signal.h"

namespace budtick::core {

class KeyValueStore;
class UsageEvents;

inline constexpr std::size_t MAX_CUSTOM_PRESETS = 3;

// The session plan, the user's custom presets and the preset the plan came from.
class SessionStore {
public:
    SessionStore(KeyValueStore* storage, UsageEvents& events);

    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    [[nodiscard]] const SessionList& sessions() const { return m_sessions; }
    [[nodiscard]] std::optional<int> activeSessionIndex() const { return m_activeSessionIndex; }
    [[nodiscard]] const std::vector<Preset>& customPresets() const { return m_customPresets; }
    [[nodiscard]] const std::string& preset() const { return m_preset; }

    void updatePreset(const std::string& presetId);
    void updateSessions(const std::vector<Session>& sessions);
    void startNextSession();
    void resetSessions();
    [[nodiscard]] std::optional<Session> activeSession() const;
    void createCustomPreset(const Preset& preset);
    void setCustomPresetSessions(const std::vector<std::string>& presetIds,
                                 const std::vector<SessionTemplate>& updatedSessions);
    void deleteCustomPreset(const std::string& presetId);
    void renameCustomPreset(const std::string& id, const std::string& label, const std::string& description);

    [[nodiscard]] nlohmann::ordered_json storedState() const;

    // Emitted after every change, once the change has been saved.
    // Loads what the key/value store holds now, lays the changes made since `loadedAtStart`
    // over it, and saves the result: for a key/value store that opened late. The plan (sessions,
    // active index, preset) is one change, taken whole from this run or from the store; presets
    // made meanwhile join the stored ones. True when the plan is this run's.
    bool takeStored(const nlohmann::ordered_json& loadedAtStart);

    Signal<> changed;

private:
    void load(const nlohmann::ordered_json& state);
    void commit();

    PersistedEntry m_entry;
    UsageEvents& m_events;
    SessionList m_sessions;
    std::optional<int> m_activeSessionIndex;
    std::vector<Preset> m_customPresets;
    std::string m_preset{CUSTOMIZE_PRESET_ID};
    nlohmann::ordered_json m_unknownMembers = nlohmann::ordered_json::object();
};

// JSON forms shared by the store's entry and the window events.
[[nodiscard]] nlohmann::ordered_json toJson(const Session& session);
[[nodiscard]] nlohmann::ordered_json toJson(const SessionTemplate& sessionTemplate);
[[nodiscard]] nlohmann::ordered_json toJson(const Preset& preset);
[[nodiscard]] nlohmann::ordered_json toJson(const std::vector<Session>& sessions);
// These throw StoredTypeError on a value of the wrong shape.
[[nodiscard]] Session sessionFromJson(const nlohmann::ordered_json& value);
[[nodiscard]] std::vector<Session> sessionsFromJson(const nlohmann::ordered_json& value);
[[nodiscard]] Preset presetFromJson(const nlohmann::ordered_json& value);

}  // namespace budtick::core
