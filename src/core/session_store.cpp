/*
 * Holds a session plan, its active index, the custom presets and the chosen preset id in memory,
 * and mirrors them as one JSON entry in the key/value store. The constructor reads that entry
 * through load, and a change to the fields ends in commit, which writes the whole storedState and
 * then notifies listeners. The plan is a shared, constant vector, so a change builds a new vector
 * and swaps the pointer. Members that load does not recognise are carried along and written back
 * with the rest. Usage events are captured beside some of the changes.
 */
#include "session_store.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "usage_events.h"

namespace budtick::core {

using Json = nlohmann::ordered_json;

namespace {

// A list is not altered once it is wrapped here, so whoever still holds an older pointer keeps a
// consistent snapshot while the store moves on.
SessionList makeList(std::vector<Session> sessions)
{
    return std::make_shared<const std::vector<Session>>(std::move(sessions));
}

// The plan restarted: the first entry active, all others upcoming.
std::vector<Session> restarted(const std::vector<Session>& sessions)
{
    std::vector<Session> plan = sessions;
    // Incoming statuses are overwritten whatever they were: done, active, upcoming becomes active,
    // upcoming, upcoming.
    for (std::size_t i = 0; i < plan.size(); ++i)
        plan[i].status = std::string(i == 0 ? session_status::Active : session_status::Upcoming);
    return plan;
}

// An empty plan has no first entry, so its active index is null rather than 0.
std::optional<int> firstIndexOf(const std::vector<Session>& sessions)
{
    return sessions.empty() ? std::nullopt : std::optional<int>(0);
}

}  // namespace

Json toJson(const Session& session)
{
    return Json{{"id", session.id}, {"duration", session.duration}, {"type", session.type}, {"status", session.status}};
}

Json toJson(const SessionTemplate& sessionTemplate)
{
    return Json{{"duration", sessionTemplate.duration}, {"type", sessionTemplate.type}};
}

Json toJson(const std::vector<Session>& sessions)
{
    // Starting from an explicit array makes an empty plan serialise as [], where a default Json
    // would be null.
    Json list = Json::array();
    for (const Session& session : sessions)
        list.push_back(toJson(session));
    return list;
}

Json toJson(const Preset& preset)
{
    Json sessions = Json::array();
    for (const SessionTemplate& entry : preset.sessions)
        sessions.push_back(toJson(entry));
    Json object{
        {"id", preset.id}, {"label", preset.label}, {"description", preset.description}, {"sessions", sessions}};
    // Written only when true; presetFromJson reads a missing member as false, so the value
    // survives the round trip.
    if (preset.custom)
        object["custom"] = true;
    return object;
}

Session sessionFromJson(const Json& value)
{
    // The braces fill Session by position, so these reads must stay in the order of its members.
    return {storedField(value, "id", storedString), storedField(value, "duration", storedNumber),
            storedField(value, "type", storedString), storedField(value, "status", storedString)};
}

std::vector<Session> sessionsFromJson(const Json& value)
{
    // No handler for bad elements is passed, unlike for the presets in load: leaving one session
    // out would shift the positions that activeSessionIndex counts.
    return storedElements(value, "an array of sessions", sessionFromJson);
}

Preset presetFromJson(const Json& value)
{
    Preset preset;
    preset.id = storedField(value, "id", storedString);
    preset.label = storedField(value, "label", storedString);
    preset.description = storedField(value, "description", storedString);
    preset.sessions = storedField(value, "sessions", [](const Json& sessions) {
        return storedElements(sessions, "an array of session templates", [](const Json& entry) {
            return SessionTemplate{storedField(entry, "duration", storedNumber),
                                   storedField(entry, "type", storedString)};
        });
    });
    // The contains test makes the member optional, while one that is present must still pass
    // storedBool.
    preset.custom = value.contains("custom") && storedField(value, "custom", storedBool);
    return preset;
}

SessionStore::SessionStore(KeyValueStore* storage, UsageEvents& events)
    : m_entry(storage, storage_key::Sessions)
    , m_events(events)
    , m_sessions(makeList({}))
{
    // m_sessions already points to an empty list here, because other methods dereference it
    // without a null check. Loading neither saves nor notifies.
    if (const std::optional<Json> state = m_entry.load())
        load(*state);
}

// Sets only the members found in the state; the others keep their current values. Each conversion
// finishes before its field is assigned, so one that throws leaves the old value in place.
void SessionStore::load(const Json& state)
{
    const std::string_view key = m_entry.key();
    for (const auto& [member, value] : state.items()) {
        if (member == "sessions") {
            loadField(key, member, value, [this](const Json& v) { m_sessions = makeList(sessionsFromJson(v)); });
        } else if (member == "activeSessionIndex") {
            loadField(key, member, value, [this](const Json& v) {
                if (v.is_null()) {
                    m_activeSessionIndex.reset();
                    return;
                }
                const double index = storedNumber(v);
                // Accepts 2.0 but rejects 2.5 and 1e10. NaN fails the first test because it never
                // equals itself, and the 1e9 bound keeps the cast within a 32-bit int. The index
                // is not compared with the plan's length here, so code that uses it checks the
                // range itself.
                if (index != std::floor(index) || std::fabs(index) > 1e9)
                    throw StoredTypeError{"a whole number or null", {}};
                m_activeSessionIndex = static_cast<int>(index);
            });
        } else if (member == "customPresets") {
            loadField(key, member, value, [this, key](const Json& v) {
                // One bad preset is left out alone: the others are the user's too.
                m_customPresets =
                    storedElements(v, "an array of presets", presetFromJson, [key](const StoredTypeError& error) {
                        warnDroppedElement(key, "customPresets", error);
                    });
            });
        } else if (member == "preset") {
            loadField(key, member, value, [this](const Json& v) { m_preset = storedString(v); });
        } else {
            keepUnknownMember(key, member, value, m_unknownMembers);
        }
    }
}

Json SessionStore::storedState() const
{
    Json presets = Json::array();
    for (const Preset& preset : m_customPresets)
        presets.push_back(toJson(preset));
    // ordered_json keeps insertion order, so these four members come first in the saved text, in
    // this order.
    Json state{{"sessions", toJson(*m_sessions)},
               {"activeSessionIndex", m_activeSessionIndex ? Json(*m_activeSessionIndex) : Json(nullptr)},
               {"customPresets", std::move(presets)},
               {"preset", m_preset}};
    // load passes on only names other than the four above, so this adds members after them and
    // does not replace them.
    for (const auto& [member, value] : m_unknownMembers.items())
        state[member] = value;
    return state;
}

bool SessionStore::takeStored(const Json& loadedAtStart)
{
    // Taken before load below overwrites the fields. `loadedAtStart` needs the shape storedState
    // gives, since at() throws on a missing member.
    const Json now = storedState();
    const std::optional<Json> stored = m_entry.load();
    Json state = stored ? *stored : Json::object();
    static constexpr std::array<std::string_view, 3> plan{"sessions", "activeSessionIndex", "preset"};
    // One differing member is enough to carry over all three, so the index stays with the list it
    // counts in: picking another preset alone also keeps this run's sessions.
    const bool planChanged =
        std::ranges::any_of(plan, [&](std::string_view member) { return now.at(member) != loadedAtStart.at(member); });
    if (planChanged) {
        for (const std::string_view member : plan)
            state[member] = now.at(member);
    }
    const Json& before = loadedAtStart.at("customPresets");
    // With [A] at the start, [A, B] now and [C] in the store, only B is missing from the starting
    // list, so the result is [C, B]. A stored value that is absent or not an array counts as an
    // empty list.
    if (now.at("customPresets") != before) {
        Json presets = state.contains("customPresets") && state["customPresets"].is_array() ? state["customPresets"]
                                                                                            : Json::array();
        for (const Json& preset : now.at("customPresets")) {
            if (std::ranges::find(before, preset) == before.end())
                presets.push_back(preset);
        }
        state["customPresets"] = std::move(presets);
    }
    // The merged state already contains the store's unknown members, so those gathered by the
    // earlier load are cleared before load collects them afresh.
    m_unknownMembers = Json::object();
    load(state);
    commit();
    return planChanged;
}

// Saves before notifying, so a slot that reads the entry finds the new state there. Slots run
// synchronously, inside this call.
void SessionStore::commit()
{
    m_entry.save(storedState());
    changed.notify();
}

void SessionStore::updatePreset(const std::string& presetId)
{
    m_preset = presetId;
    commit();
    m_events.capture("preset-selected", Json{{"presetId", presetId}});
}

void SessionStore::updateSessions(const std::vector<Session>& sessions)
{
    // The stored plan starts over at its first entry. An empty plan gets a null index, which makes
    // startNextSession return at once.
    m_sessions = makeList(restarted(sessions));
    m_activeSessionIndex = firstIndexOf(sessions);
    commit();

    Json reported = Json::array();
    for (const Session& session : sessions)
        reported.push_back(Json{{"type", session.type}, {"duration", session.duration}, {"status", session.status}});
    m_events.capture("sessions-updated", Json{{"sessionCount", sessions.size()}, {"sessions", std::move(reported)}});
}

// Marks the active entry done and moves on by one. In a plan of three, index 0 becomes 1 and then
// 2; the next call marks the last entry done and clears the index, after which further calls do
// nothing.
void SessionStore::startNextSession()
{
    if (!m_activeSessionIndex)
        return;
    const int index = *m_activeSessionIndex;
    std::vector<Session> plan = *m_sessions;
    const int count = static_cast<int>(plan.size());
    // Gives null for an index outside the plan, which a loaded entry can contain. From -1 nothing
    // is marked done and entry 0 becomes active.
    const auto at = [&plan](int i) -> Session* {
        return i >= 0 && i < static_cast<int>(plan.size()) ? &plan[static_cast<std::size_t>(i)] : nullptr;
    };

    // Also catches an index past the end and an empty plan, where count - 1 is -1; then no entry
    // is marked, but the index is still cleared.
    if (index >= count - 1) {
        if (Session* session = at(index))
            session->status = std::string(session_status::Done);
        m_sessions = makeList(std::move(plan));
        m_activeSessionIndex.reset();
        commit();

        // The local plan was moved from above, so the counts come from the stored list.
        const auto& sessions = *m_sessions;
        const auto focus = std::count_if(sessions.begin(), sessions.end(),
                                         [](const Session& session) { return isFocus(session.type); });
        // Whatever isFocus rejects counts as a break: five sessions with three focus ones report
        // two. The cast keeps the subtraction signed.
        m_events.capture("sessions-completed",
                         Json{{"sessionCount", sessions.size()},
                              {"focusSessions", focus},
                              {"breakSessions", static_cast<std::ptrdiff_t>(sessions.size()) - focus}});
        return;
    }

    if (Session* session = at(index))
        session->status = std::string(session_status::Done);
    if (Session* next = at(index + 1))
        next->status = std::string(session_status::Active);
    m_sessions = makeList(std::move(plan));
    m_activeSessionIndex = index + 1;
    commit();
}

// Also revives a completed plan, whose index is null: the index returns to 0 unless the list is
// empty.
void SessionStore::resetSessions()
{
    m_sessions = makeList(restarted(*m_sessions));
    m_activeSessionIndex = firstIndexOf(*m_sessions);
    commit();
}

// Returns a copy, or nothing when the index is null or outside the plan. The range test is needed
// because load reads the index and the sessions independently.
std::optional<Session> SessionStore::activeSession() const
{
    if (!m_activeSessionIndex || *m_activeSessionIndex < 0
        || *m_activeSessionIndex >= static_cast<int>(m_sessions->size()))
        return std::nullopt;
    return (*m_sessions)[static_cast<std::size_t>(*m_activeSessionIndex)];
}

void SessionStore::createCustomPreset(const Preset& preset)
{
    m_events.capture("custom-preset-created", Json{{"presetName", preset.label}, {"presetId", preset.id}});
    // Once MAX_CUSTOM_PRESETS are held, the list stays as it is, with no save and no notification.
    if (m_customPresets.size() >= MAX_CUSTOM_PRESETS)
        return;
    m_customPresets.push_back(preset);
    commit();
}

void SessionStore::setCustomPresetSessions(const std::vector<std::string>& presetIds,
                                           const std::vector<SessionTemplate>& updatedSessions)
{
    // The edits go to a copy, so arguments that refer into m_customPresets stay intact until the
    // loop has finished. Ids that match no preset are ignored.
    std::vector<Preset> presets = m_customPresets;
    for (Preset& preset : presets) {
        if (std::find(presetIds.begin(), presetIds.end(), preset.id) != presetIds.end()) {
            preset.sessions = updatedSessions;
            preset.custom = true;
        }
    }
    m_customPresets = std::move(presets);
    commit();
}

// Keeps every preset with another id. An unknown id leaves the list as it was, yet still saves and
// notifies.
void SessionStore::deleteCustomPreset(const std::string& presetId)
{
    std::vector<Preset> presets;
    for (const Preset& preset : m_customPresets) {
        if (preset.id != presetId)
            presets.push_back(preset);
    }
    m_customPresets = std::move(presets);
    commit();
}

void SessionStore::renameCustomPreset(const std::string& id, const std::string& label, const std::string& description)
{
    std::vector<Preset> presets = m_customPresets;
    for (Preset& preset : presets) {
        // Only the label and description change; the id and sessions stay, so the preset can still
        // be found by the same id.
        if (preset.id == id) {
            preset.label = label;
            preset.description = description;
        }
    }
    m_customPresets = std::move(presets);
    commit();
}

}  // namespace budtick::core
