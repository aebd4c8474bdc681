#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace budtick::core {

class SessionStore;
class TimerStore;

inline constexpr std::size_t MAX_STAGED_SESSIONS = 10;

// The session editor's working copy of the plan: the staged sessions (a cleared duration field
// is held as NaN), the preset shown in the picker and whether the list is being edited. Nothing
// here reaches the stores until apply().
//
// Every change of the list or of the selection ends with the preset follow-up: when the selected
// preset's sessions (none for "custom" or a preset that is gone) no longer equal the normalized
// list, the selection becomes "custom". It never moves back, even when the user restores a
// preset's sessions by hand.
//
// A stored plan may be long: the live plan's list is shared until the first change copies it.
class StagedPlan {
public:
    StagedPlan(SessionList sessions, std::string selectedPresetId);
    // The live plan and the preset it came from; "custom" when they no longer match.
    [[nodiscard]] static StagedPlan fromStore(const SessionStore& store);

    [[nodiscard]] const std::vector<Session>& stagedSessions() const { return *m_sessions; }
    // The same list, for a view to hold on to. It may be the list this plan goes on changing:
    // a holder takes it again after every change.
    [[nodiscard]] const SessionList& stagedList() const { return m_sessions; }
    [[nodiscard]] const std::string& selectedPresetId() const { return m_selectedPresetId; }
    [[nodiscard]] bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { m_editing = editing; }

    // The list as shown read-only, saved and applied: every duration at least MIN_DURATION. The
    // staged list itself when it needs no change, held as stagedList() is.
    [[nodiscard]] SessionList normalized() const;
    // The selected prebuilt or custom preset; none for "custom" or an id that names no preset.
    [[nodiscard]] const Preset* selectedPreset(const std::vector<Preset>& customPresets) const;
    [[nodiscard]] bool canAddSession() const { return m_sessions->size() < MAX_STAGED_SESSIONS; }

    // Loads the preset's sessions as fresh ones; "custom" or an unknown id empties the list.
    // Choosing the entry already selected is the picker's to ignore: here it reloads.
    void choosePreset(const std::string& presetId, const std::vector<Preset>& customPresets);
    // Appends a default focus or break session; false (and nothing changes) at the limit.
    bool addSession(std::string_view type, const std::vector<Preset>& customPresets);
    void removeSession(const std::string& sessionId, const std::vector<Preset>& customPresets);
    // nullopt for a cleared or unreadable field.
    void changeDuration(const std::string& sessionId, std::optional<double> minutes,
                        const std::vector<Preset>& customPresets);
    // Moves the session at `from` to `to`; out-of-range positions change nothing.
    void moveSession(std::size_t from, std::size_t to, const std::vector<Preset>& customPresets);

    // Deletes the selected preset from the store when it is a custom one and then chooses
    // "custom" (an empty list); otherwise nothing.
    void deleteSelectedPreset(SessionStore& store);
    // Stores the preset id and the normalized plan, and loads the first session into the
    // countdown (idle). Also when nothing changed: applying always restarts the plan.
    void apply(SessionStore& store, TimerStore& timer) const;

    // The follow-up rule on its own, for a change of the custom presets behind the editor's back.
    void followPreset(const std::vector<Preset>& customPresets);

private:
    // The list to change: this plan's own copy, made at the first change.
    std::vector<Session>& ownSessions();

    SessionList m_sessions;  // never null
    std::shared_ptr<std::vector<Session>> m_own;  // m_sessions once it is this plan's own
    std::string m_selectedPresetId;
    bool m_editing = false;
};

}  // namespace budtick::core
