#include "staged_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "session_store.h"
#include "timer_store.h"

namespace budtick::core {
namespace {

// Whether the list, normalised, holds the preset's sessions, without making the normalised list:
// a long plan differs in size at once, and a plan that matches is a preset's length.
bool matchesWhenNormalized(const std::vector<SessionTemplate>& preset, const std::vector<Session>& staged)
{
    if (preset.size() != staged.size())
        return false;
    for (std::size_t i = 0; i < preset.size(); ++i) {
        if (!(preset[i].duration == normalizeDuration(staged[i].duration)) || preset[i].type != staged[i].type)
            return false;
    }
    return true;
}

}  // namespace

// A null list is replaced by an empty one, because the other methods dereference m_sessions
// without a check. The preset id is taken as given; fromStore() is what checks it against the
// list.
StagedPlan::StagedPlan(SessionList sessions, std::string selectedPresetId)
    : m_sessions(sessions ? std::move(sessions) : std::make_shared<const std::vector<Session>>())
    , m_selectedPresetId(std::move(selectedPresetId))
{
}

StagedPlan StagedPlan::fromStore(const SessionStore& store)
{
    StagedPlan plan(store.sessions(), store.preset());
    plan.followPreset(store.customPresets());
    return plan;
}

std::vector<Session>& StagedPlan::ownSessions()
{
    if (!m_own) {
        m_own = std::make_shared<std::vector<Session>>(*m_sessions);
        // Both pointers now name one list, so a write through m_own shows in m_sessions, and a
        // list handed out before this point stays as it was.
        m_sessions = m_own;
    }
    return *m_own;
}

SessionList StagedPlan::normalized() const
{
    // A cleared duration is NaN, which equals nothing, itself included, so it fails this test and
    // sends the list through normalization.
    const bool normal = std::all_of(m_sessions->begin(), m_sessions->end(), [](const Session& session) {
        return session.duration == normalizeDuration(session.duration);
    });
    return normal ? m_sessions : std::make_shared<const std::vector<Session>>(normalizeStagedSessions(*m_sessions));
}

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
    const bool matches = preset ? matchesWhenNormalized(preset->sessions, *m_sessions) : m_sessions->empty();
    if (!matches)
        m_selectedPresetId = std::string(CUSTOMIZE_PRESET_ID);
}

void StagedPlan::choosePreset(const std::string& presetId, const std::vector<Preset>& customPresets)
{
    // Set before the lookup, since selectedPreset() reads the member. An unknown id leaves the
    // list empty, which followPreset() counts as a match, so that id stays selected.
    m_selectedPresetId = presetId;
    std::vector<Session>& sessions = ownSessions();
    sessions.clear();
    if (const Preset* preset = selectedPreset(customPresets)) {
        for (const SessionTemplate& entry : preset->sessions)
            sessions.push_back(createSession(entry));
    }
    followPreset(customPresets);
}

bool StagedPlan::addSession(std::string_view type, const std::vector<Preset>& customPresets)
{
    // The limit holds only here: a stored plan or a preset with more sessions is kept whole.
    if (!canAddSession())
        return false;
    ownSessions().push_back(createSession(isFocus(type) ? DEFAULT_FOCUS_SESSION : DEFAULT_BREAK_SESSION));
    followPreset(customPresets);
    return true;
}

void StagedPlan::removeSession(const std::string& sessionId, const std::vector<Preset>& customPresets)
{
    std::erase_if(ownSessions(), [&](const Session& session) { return session.id == sessionId; });
    followPreset(customPresets);
}

void StagedPlan::changeDuration(const std::string& sessionId, std::optional<double> minutes,
                                const std::vector<Preset>& customPresets)
{
    // An endless countdown is no session: it counts as unreadable, like a cleared field.
    const double value = minutes && std::isfinite(*minutes) ? *minutes : std::numeric_limits<double>::quiet_NaN();
    for (Session& session : ownSessions()) {
        if (session.id == sessionId)
            session.duration = value;
    }
    followPreset(customPresets);
}

void StagedPlan::moveSession(std::size_t from, std::size_t to, const std::vector<Preset>& customPresets)
{
    if (from >= m_sessions->size() || to >= m_sessions->size() || from == to)
        return;
    std::vector<Session>& sessions = ownSessions();
    // The sessions between the two places each move by one.
    const auto at = [&](std::size_t i) { return sessions.begin() + static_cast<std::ptrdiff_t>(i); };
    // With A B C D, moving 0 to 2 rotates the first three places and gives B C A D; moving 3 to 1
    // rotates the last three and gives A D B C.
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else
        std::rotate(at(to), at(from), at(from + 1));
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
    const SessionList plan = normalized();
    store.updatePreset(presetId);
    store.updateSessions(*plan);
    // Durations are minutes and the countdown takes seconds, so 25 becomes 1500. An empty plan has
    // no front() to read.
    if (!plan->empty())
        timer.setTimer(plan->front().duration * 60, plan->front().type);
}

}  // namespace budtick::core
