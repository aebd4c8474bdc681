#include "staged_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "session_store.h"
#include "timer_store.h"

namespace budtick::core {

StagedPlan::StagedPlan(std::vector<Session> sessions, std::string selectedPresetId)
    : m_sessions(std::move(sessions))
    , m_selectedPresetId(std::move(selectedPresetId))
{
}

StagedPlan StagedPlan::fromStore(const SessionStore& store)
{
    StagedPlan plan(*store.sessions(), store.preset());
    plan.followPreset(store.customPresets());
    return plan;
}

std::vector<Session> StagedPlan::normalized() const { return normalizeStagedSessions(m_sessions); }

const Preset* StagedPlan::selectedPreset(const std::vector<Preset>& customPresets) const
{
    // A stored custom preset could carry the reserved id; "custom" still means no preset.
    if (m_selectedPresetId == CUSTOMIZE_PRESET_ID)
        return nullptr;
    return findPreset(m_selectedPresetId, customPresets);
}

void StagedPlan::followPreset(const std::vector<Preset>& customPresets)
{
    const Preset* preset = selectedPreset(customPresets);
    const bool matches = preset ? sessionsAreEqual(preset->sessions, normalized()) : m_sessions.empty();
    if (!matches)
        m_selectedPresetId = std::string(CUSTOMIZE_PRESET_ID);
}

void StagedPlan::choosePreset(const std::string& presetId, const std::vector<Preset>& customPresets)
{
    m_selectedPresetId = presetId;
    m_sessions.clear();
    if (const Preset* preset = selectedPreset(customPresets)) {
        for (const SessionTemplate& entry : preset->sessions)
            m_sessions.push_back(createSession(entry));
    }
    followPreset(customPresets);
}

bool StagedPlan::addSession(std::string_view type, const std::vector<Preset>& customPresets)
{
    if (!canAddSession())
        return false;
    m_sessions.push_back(createSession(isFocus(type) ? DEFAULT_FOCUS_SESSION : DEFAULT_BREAK_SESSION));
    followPreset(customPresets);
    return true;
}

void StagedPlan::removeSession(const std::string& sessionId, const std::vector<Preset>& customPresets)
{
    std::erase_if(m_sessions, [&](const Session& session) { return session.id == sessionId; });
    followPreset(customPresets);
}

void StagedPlan::changeDuration(const std::string& sessionId, std::optional<double> minutes,
                                const std::vector<Preset>& customPresets)
{
    // An endless countdown is no session: it counts as unreadable, like a cleared field.
    const double value = minutes && std::isfinite(*minutes) ? *minutes : std::numeric_limits<double>::quiet_NaN();
    for (Session& session : m_sessions) {
        if (session.id == sessionId)
            session.duration = value;
    }
    followPreset(customPresets);
}

void StagedPlan::moveSession(std::size_t from, std::size_t to, const std::vector<Preset>& customPresets)
{
    if (from >= m_sessions.size() || to >= m_sessions.size() || from == to)
        return;
    Session moved = std::move(m_sessions[from]);
    m_sessions.erase(m_sessions.begin() + static_cast<std::ptrdiff_t>(from));
    m_sessions.insert(m_sessions.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    followPreset(customPresets);
}

void StagedPlan::reorder(const std::vector<std::string>& sessionIds, const std::vector<Preset>& customPresets)
{
    if (sessionIds.size() != m_sessions.size())
        return;
    std::vector<Session> reordered;
    reordered.reserve(m_sessions.size());
    std::vector<bool> taken(m_sessions.size(), false);
    for (const std::string& id : sessionIds) {
        const auto found =
            std::find_if(m_sessions.begin(), m_sessions.end(), [&](const Session& s) { return s.id == id; });
        const auto index = static_cast<std::size_t>(found - m_sessions.begin());
        if (found == m_sessions.end() || taken[index])
            return;
        taken[index] = true;
        reordered.push_back(*found);
    }
    m_sessions = std::move(reordered);
    followPreset(customPresets);
}

void StagedPlan::deleteSelectedPreset(SessionStore& store)
{
    const Preset* preset = selectedPreset(store.customPresets());
    if (!preset || !preset->custom)
        return;
    // The store's list changes under the pointer.
    const std::string id = preset->id;
    store.deleteCustomPreset(id);
    choosePreset(std::string(CUSTOMIZE_PRESET_ID), store.customPresets());
}

void StagedPlan::apply(SessionStore& store, TimerStore& timer) const
{
    // Copies: the store's change notification may reach the editor that owns this plan.
    const std::string presetId = m_selectedPresetId;
    const std::vector<Session> plan = normalized();
    store.updatePreset(presetId);
    store.updateSessions(plan);
    if (!plan.empty())
        timer.setTimer(plan.front().duration * 60, plan.front().type);
}

}  // namespace budtick::core
