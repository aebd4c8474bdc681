/*
 * Carries the timer's state from the stores to another window's copy as JSON. On the sending side
 * timerStateOf() takes a snapshot, timerStateChanged() compares it with the last one, and the
 * payload functions write it out. On the receiving side TimerUpdateReader parses the text and
 * passes it to applyTimerUpdate(), which reports the fields it replaced. The two sides share the
 * member order: the time left has to be written first for the reader's short cut to work.
 */
#include "timer_mirror.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "json_reader.h"
#include "persistence.h"
#include "session_store.h"
#include "settings_store.h"
#include "stores.h"

namespace budtick::core {
namespace {

// Compared place by place, so the same sessions in another order count as a different plan.
bool samePlanShape(const std::vector<Session>& a, const std::vector<Session>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].status != b[i].status)
            return false;
    }
    return true;
}

// Runs `read` on the member if it is there; a member of the wrong shape reads as absent.
template <typename T, typename Read> std::optional<T> member(const Json& payload, const char* name, Read read)
{
    const auto found = payload.find(name);
    if (found == payload.end())
        return std::nullopt;
    // Both kinds of failure end here, so one malformed member costs only itself and the rest of
    // the update still applies.
    try {
        return read(*found);
    } catch (const StoredTypeError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

TimerState timerStateOf(const Stores& stores)
{
    TimerState state;
    state.timeLeft = stores.timer.timeLeft();
    state.type = stores.timer.type();
    state.plant = stores.settings.plant();
    state.sessions = stores.sessions.sessions();
    state.activeSessionIndex = stores.sessions.activeSessionIndex();
    state.sessionLength = stores.timer.sessionLength();
    state.status = stores.timer.status();
    return state;
}

bool samePlant(const std::optional<PlantAnimation>& a, const std::optional<PlantAnimation>& b)
{
    // Two absent plants are equal, an absent and a present one are not; past this point both can
    // be dereferenced. Id and name are compared first, so most differing plants never get as far
    // as the animation data.
    if (!a || !b)
        return !a && !b;
    return a->id == b->id && a->name == b->name && a->animationData == b->animationData
        && a->growthEndFrame == b->growthEndFrame;
}

bool timerStateChanged(const TimerState& last, const TimerState& now)
{
    // The session lists are compared as pointers, which costs the same for a plan of any length.
    return last.timeLeft != now.timeLeft || last.type != now.type || !samePlant(last.plant, now.plant)
        || last.sessions != now.sessions || last.activeSessionIndex != now.activeSessionIndex
        || last.sessionLength != now.sessionLength || last.status != now.status;
}

Json timerUpdatePayload(const TimerState& state)
{
    return timerUpdatePayload(state, state.sessions ? toJson(*state.sessions) : Json::array());
}

Json timerUpdatePayload(const TimerState& state, Json plan)
{
    Json payload = Json::object();
    // Nulls that only claim the first two places, ahead of the plant and the plan.
    // refreshTimerUpdatePayload() overwrites them where they stand; without them the time left
    // would come after the plan and the reader would have to parse every text in full.
    payload["timeLeft"] = nullptr;
    payload["type"] = nullptr;
    payload["plant"] = state.plant ? toJson(*state.plant) : Json(nullptr);
    payload["sessions"] = std::move(plan);
    refreshTimerUpdatePayload(payload, state);
    return payload;
}

Json preWrittenPlan(const SessionList& sessions)
{
    // The document of each session is dropped before the next is made, so only the text grows. A
    // null list gives "[]", the same as an empty one.
    std::string text = "[";
    if (sessions) {
        for (std::size_t i = 0; i < sessions->size(); ++i) {
            if (i > 0)
                text += ',';
            appendJsonText(text, toJson((*sessions)[i]));
        }
    }
    text += ']';
    return preWrittenText(text);
}

void refreshTimerUpdatePayload(Json& payload, const TimerState& state)
{
    payload["timeLeft"] = state.timeLeft;
    payload["type"] = state.type;
    // No active session is written as null and not left out, because the receiver takes a missing
    // member as "no change".
    payload["activeSessionIndex"] = state.activeSessionIndex ? Json(*state.activeSessionIndex) : Json(nullptr);
    payload["sessionLength"] = state.sessionLength;
    payload["status"] = std::string(toString(state.status));
}

TimerFields applyTimerUpdate(TimerState& copy, const Json& payload)
{
    TimerFields replaced;
    if (!payload.is_object())
        return replaced;
    // Everything is read first and applied together, so the window redraws one consistent state.
    const auto timeLeft = member<double>(payload, "timeLeft", storedNumber);
    const auto type = member<std::string>(payload, "type", storedString);
    // The plant is read only when its id differs from the copy's: a record with the same id is
    // ignored anyway, and reading it copies a whole animation document.
    std::optional<PlantAnimation> plant;
    const auto plantMember = payload.find("plant");
    // The type checks come before the lookup of "id", so a plant that is no object, or has no id,
    // goes on to the full read below.
    const bool sameId = plantMember != payload.end() && plantMember->is_object() && copy.plant
        && plantMember->contains("id") && (*plantMember)["id"] == copy.plant->id;
    if (!sameId)
        plant = member<PlantAnimation>(payload, "plant", plantFromJson);
    const auto sessions = member<std::vector<Session>>(payload, "sessions", sessionsFromJson);
    // Two levels of optional: the outer one is empty when the member is missing or malformed, the
    // inner one when it is null. Null therefore clears the copy's index, while a missing member
    // keeps it.
    const auto index = member<std::optional<int>>(payload, "activeSessionIndex", [](const Json& v) {
        if (v.is_null())
            return std::optional<int>();
        // A fraction such as 1.5 or a string is refused here; member() catches the throw and the
        // index stays as it was.
        if (!v.is_number_integer())
            throw StoredTypeError{"a whole number or null", ""};
        return std::optional<int>(v.get<int>());
    });
    const auto sessionLength = member<double>(payload, "sessionLength", storedNumber);
    const auto status = member<TimerStatus>(payload, "status", [](const Json& v) {
        const std::optional<TimerStatus> parsed = timerStatusFromString(storedString(v));
        if (!parsed)
            throw StoredTypeError{"a timer status", ""};
        return *parsed;
    });

    if (timeLeft && *timeLeft != copy.timeLeft) {
        copy.timeLeft = *timeLeft;
        replaced.timeLeft = true;
    }
    if (type && *type != copy.type) {
        copy.type = *type;
        replaced.type = true;
    }
    // An update can set or replace the plant but not remove it: without a readable plant the copy
    // keeps its own.
    if (plant && (!copy.plant || copy.plant->id != plant->id)) {
        copy.plant = *plant;
        replaced.plant = true;
    }
    if (sessions && (!copy.sessions || !samePlanShape(*copy.sessions, *sessions))) {
        // A new list takes the place of the old one, which is not edited, so a holder of the old
        // pointer still sees an unchanged plan.
        copy.sessions = std::make_shared<const std::vector<Session>>(*sessions);
        replaced.sessions = true;
    }
    if (index && *index != copy.activeSessionIndex) {
        copy.activeSessionIndex = *index;
        replaced.activeSessionIndex = true;
    }
    if (sessionLength && *sessionLength != copy.sessionLength) {
        copy.sessionLength = *sessionLength;
        replaced.sessionLength = true;
    }
    if (status && *status != copy.status) {
        copy.status = *status;
        replaced.status = true;
    }
    return replaced;
}

namespace {

constexpr std::string_view TIME_LEFT_FIRST = R"({"timeLeft":)";

// Where the members after a leading time left begin (at its comma), or npos.
std::size_t restAfterTimeLeft(std::string_view text)
{
    // The match is exact: a text with a space after the brace, or with another member first, is
    // read in full.
    if (text.substr(0, TIME_LEFT_FIRST.size()) != TIME_LEFT_FIRST)
        return std::string_view::npos;
    // In {"timeLeft":90,"type":... the prefix takes 12 characters, the number 2, and the result is
    // 14. When the time left is the only member there is no comma and the result is npos.
    return text.find(',', TIME_LEFT_FIRST.size());  // a number holds no comma
}

}  // namespace

// The short cut skips members on the ground that they were applied to `copy` before, so one reader
// has to stay with one copy, and that copy should change only through it.
TimerFields TimerUpdateReader::apply(TimerState& copy, std::string_view text)
{
    const std::size_t restAt = restAfterTimeLeft(text);
    if (restAt != std::string_view::npos && m_restAt != std::string::npos
        && text.substr(restAt) == std::string_view(m_last).substr(m_restAt)) {
        // With the comma at 14 this cuts out characters 12 and 13, "90". If they do not parse as
        // JSON, control falls through to the full read. m_last is left alone, since only its part
        // from m_restAt on is ever compared.
        const std::string_view number = text.substr(TIME_LEFT_FIRST.size(), restAt - TIME_LEFT_FIRST.size());
        if (Result<Json> timeLeft = readJsonText(number))
            return applyTimerUpdate(copy, Json{{"timeLeft", std::move(*timeLeft)}});
    }
    const Result<Json> payload = readJsonText(text);
    if (!payload)
        return {};
    // Reached only by text that parsed, so a broken text leaves the previous reference in place.
    // m_last and m_restAt belong together and are replaced together.
    m_last.assign(text);
    // (A second "timeLeft" further on would be the one that counts: no short cut then.)
    const bool once = restAt != std::string_view::npos && text.find(R"("timeLeft")", restAt) == std::string_view::npos;
    m_restAt = payload->is_object() && once ? restAt : std::string::npos;
    return applyTimerUpdate(copy, *payload);
}

}  // namespace budtick::core
