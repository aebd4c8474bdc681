/*
 * Converts a store's state to the enveloped text kept in the key/value store, and back. Loading
 * checks syntax, version and shape in turn; a failed check is logged and yields nothing, so the
 * caller keeps its initial values. Below the envelope, the typed readers throw StoredTypeError and
 * loadField turns it into a warning, so one bad member does not cost the others. When the store
 * opens late, changesOverStored combines the stored state with what changed since the start.
 */
#include "persistence.h"

#include "json_reader.h"
#include "json_text.h"
#include "key_value_store.h"
#include "log.h"

namespace budtick::core {

using Json = nlohmann::ordered_json;

std::string StoredEnvelope::toText(const Json& state)
{
    // The envelope is spelled by hand around the state: {"mode":"dark"} becomes
    // {"state":{"mode":"dark"},"version":0}.
    std::string text = "{\"state\":";
    appendJsonText(text, state);
    text += ",\"version\":";
    text += formatNumber(STORED_STATE_VERSION);
    text += '}';
    return text;
}

std::optional<Json> StoredEnvelope::readState(std::string_view key, std::string_view text)
{
    const std::string entry = "the stored " + toJsonString(key);
    Result<Json> parsed = readJsonText(text);
    if (!parsed) {
        log::warning(log::CORE,
                     entry + " is not valid JSON (" + parsed.error().message + "); starting from the initial values");
        return std::nullopt;
    }
    if (!parsed->is_object()) {
        log::warning(log::CORE, entry + " is not a JSON object; starting from the initial values");
        return std::nullopt;
    }
    // A text with no version, or one that is not a number, is let through to the state check. The
    // comparison is made as double, so 0 and 0.0 both pass and 1 is refused.
    if (const auto version = parsed->find("version"); version != parsed->end() && version->is_number()) {
        if (version->get<double>() != STORED_STATE_VERSION) {
            log::error(log::CORE,
                       "the stored state " + toJsonString(key) + " has version " + toJsonText(*version)
                           + " and could not be migrated; starting from the initial values");
            return std::nullopt;
        }
    }
    const auto state = parsed->find("state");
    if (state == parsed->end() || !state->is_object()) {
        log::warning(log::CORE, entry + " has no \"state\" object; starting from the initial values");
        return std::nullopt;
    }
    return std::move(*state);
}

PersistedEntry::PersistedEntry(KeyValueStore* store, std::string_view key)
    : m_store(store)
    , m_key(key)
{
}

std::optional<Json> PersistedEntry::load() const
{
    if (!m_store)
        return std::nullopt;
    // This also sees text that is still waiting to be saved, as the store's read looks there
    // first.
    const std::optional<std::string> text = m_store->read(m_key);
    if (!text)
        return std::nullopt;
    return StoredEnvelope::readState(m_key, *text);
}

void PersistedEntry::save(const Json& state) const
{
    if (!m_store) {
        log::warning(log::CORE, "\"" + m_key + "\" changed but is not saved: the state store is not available");
        return;
    }
    // A failed write is logged by the store; the program goes on with what it holds.
    (void)m_store->write(m_key, StoredEnvelope::toText(state));
}

// With {"a":1,"b":2} stored, {"a":0,"b":0} loaded and {"a":5,"b":0} now, the result is
// {"a":5,"b":2}. Only values are compared, so a change that was undone again does not count.
// Stored members that `now` lacks stay.
Json changesOverStored(const std::optional<Json>& stored, const Json& loaded, const Json& now)
{
    Json merged = stored ? *stored : Json::object();
    for (const auto& [member, value] : now.items()) {
        const auto before = loaded.find(member);
        if (before == loaded.end() || *before != value)
            merged[member] = value;
    }
    return merged;
}

// Integers and fractions both pass, but the text "25" is refused rather than converted.
double storedNumber(const Json& value)
{
    if (!value.is_number())
        throw StoredTypeError{"a number", {}};
    return value.get<double>();
}

std::string storedString(const Json& value)
{
    if (!value.is_string())
        throw StoredTypeError{"a string", {}};
    return value.get<std::string>();
}

bool storedBool(const Json& value)
{
    if (!value.is_boolean())
        throw StoredTypeError{"a boolean", {}};
    return value.get<bool>();
}

const Json& storedMember(const Json& object, std::string_view member)
{
    if (!object.is_object())
        throw StoredTypeError{"an object", {}};
    const auto it = object.find(std::string(member));
    // A member holding null is found here and left to its reader to refuse. The word "present"
    // completes the warning: "is not present".
    if (it == object.end())
        throw StoredTypeError{"present", "." + toJsonString(member)};
    return *it;
}

namespace {

std::string memberName(std::string_view key, std::string_view member)
{
    return "the stored " + toJsonString(key) + " member " + toJsonString(member);
}

}  // namespace

void loadField(std::string_view key, std::string_view member, const Json& value,
               const std::function<void(const Json&)>& apply)
{
    // Looked for before `apply` runs, so that it is not handed a value with an unreadable part
    // inside.
    if (const std::optional<UnreadablePlace> place = findUnreadable(value)) {
        log::warning(log::CORE,
                     memberName(key, member) + place->path + " " + describe(place->kind)
                         + "; keeping its initial value");
        return;
    }
    // Only StoredTypeError becomes a warning; any other exception from `apply` goes on to the
    // caller.
    try {
        apply(value);
    } catch (const StoredTypeError& error) {
        log::warning(log::CORE,
                     memberName(key, member) + error.path + " is not " + error.expected
                         + "; keeping its initial value");
    }
}

// The error's path grows from the inside out: storedField puts ."duration" in front, then
// storedElements puts [2] before it, so the line names "sessions"[2]."duration".
void warnDroppedElement(std::string_view key, std::string_view member, const StoredTypeError& error)
{
    log::warning(log::CORE,
                 memberName(key, member) + error.path + " is not " + error.expected + "; leaving that element out");
}

void keepUnknownMember(std::string_view key, std::string_view member, const Json& value, Json& unknown)
{
    if (const std::optional<UnreadablePlace> place = findUnreadable(value)) {
        log::warning(log::CORE, memberName(key, member) + place->path + " " + describe(place->kind) + "; dropping it");
        return;
    }
    unknown[std::string(member)] = value;
}

}  // namespace budtick::core
