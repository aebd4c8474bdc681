#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_text.h"

namespace budtick::core {

class KeyValueStore;

namespace storage_key {
inline constexpr std::string_view TimerStore = "timer-store";
inline constexpr std::string_view Sessions = "sessions";
inline constexpr std::string_view Settings = "settings";
inline constexpr std::string_view ThemeKey = "themeKey";
inline constexpr std::string_view Mode = "mode";
// When the session under way was first started, for its history record.
inline constexpr std::string_view SessionStart = "session-start";
}  // namespace storage_key

inline constexpr int STORED_STATE_VERSION = 0;

// The envelope {"state":…,"version":0} in which each store keeps its fields.
struct StoredEnvelope {
    [[nodiscard]] static std::string toText(const nlohmann::ordered_json& state);
    // The "state" object of a stored text, or nothing when the text is not an envelope that
    // this version can use (the version case is logged as an error).
    [[nodiscard]] static std::optional<nlohmann::ordered_json> readState(std::string_view key, std::string_view text);
};

// One store's entry in the persisted key/value store. Without a key/value store the entry keeps
// nothing and warns at each save.
class PersistedEntry {
public:
    PersistedEntry(KeyValueStore* store, std::string_view key);

    // The stored "state" object, if there is a usable one.
    [[nodiscard]] std::optional<nlohmann::ordered_json> load() const;
    void save(const nlohmann::ordered_json& state) const;

    [[nodiscard]] std::string_view key() const { return m_key; }
    // Null when the key/value store could not be opened.
    [[nodiscard]] KeyValueStore* storage() const { return m_store; }

private:
    KeyValueStore* m_store;
    std::string m_key;
};

// What a store goes on with when the key/value store opened only after the store had loaded
// (see KeyValueStore::openedLate): the `stored` state, with every member whose value `now`
// differs from the one loaded at the start (`loaded`) laid over it.
[[nodiscard]] nlohmann::ordered_json changesOverStored(const std::optional<nlohmann::ordered_json>& stored,
                                                       const nlohmann::ordered_json& loaded,
                                                       const nlohmann::ordered_json& now);

// Stored values are read through these; each throws StoredTypeError when the JSON value is
// not of the type the program expects.
struct StoredTypeError {
    std::string expected;  // "a number", "an array of sessions", "present"
    std::string path;  // where below the stored member, e.g. `[2]."duration"`; empty for the member
};
[[nodiscard]] double storedNumber(const nlohmann::ordered_json& value);
[[nodiscard]] std::string storedString(const nlohmann::ordered_json& value);
[[nodiscard]] bool storedBool(const nlohmann::ordered_json& value);
[[nodiscard]] const nlohmann::ordered_json& storedMember(const nlohmann::ordered_json& object, std::string_view member);

/// Reads one member of a stored object with `read`; a type error names the member in its path.
///
///     double minutes = storedField(session, "duration", storedNumber);
template <typename Read>
auto storedField(const nlohmann::ordered_json& object, std::string_view member, Read&& read) -> decltype(read(object))
{
    const nlohmann::ordered_json& value = storedMember(object, member);
    try {
        return read(value);
    } catch (StoredTypeError& error) {
        error.path.insert(0, "." + toJsonString(member));
        throw;
    }
}

/// Reads every element of a stored array with `read`; a type error names the element's index.
/// An element that cannot be read fails the whole array, or, given `leaveOut`, is left out alone
/// and handed to it with the error.
template <typename Read>
auto storedElements(const nlohmann::ordered_json& array, std::string_view expected, Read&& read,
                    const std::function<void(const StoredTypeError&)>& leaveOut = nullptr)
    -> std::vector<decltype(read(array))>
{
    if (!array.is_array())
        throw StoredTypeError{std::string(expected), {}};
    std::vector<decltype(read(array))> elements;
    for (std::size_t i = 0; i < array.size(); ++i) {
        try {
            elements.push_back(read(array[i]));
        } catch (StoredTypeError& error) {
            error.path.insert(0, "[" + std::to_string(i) + "]");
            if (!leaveOut)
                throw;
            leaveOut(error);
        }
    }
    return elements;
}

// Logs that an element of a stored member (named by the error's path) is left out.
void warnDroppedElement(std::string_view key, std::string_view member, const StoredTypeError& error);

// Runs `apply` on one member of a stored state. A member of the wrong type, or one holding a
// value that could not be read (a number out of range, nesting past the limit), leaves the
// field as it was (apply converts before it assigns) and logs a warning naming the entry, the
// member and the place inside it.
void loadField(std::string_view key, std::string_view member, const nlohmann::ordered_json& value,
               const std::function<void(const nlohmann::ordered_json&)>& apply);

// Keeps a stored member that the store does not know in `unknown`, to be written back as it
// was; one holding a value that could not be read is dropped with a warning, since it could
// not be written back as stored.
void keepUnknownMember(std::string_view key, std::string_view member, const nlohmann::ordered_json& value,
                       nlohmann::ordered_json& unknown);

}  // namespace budtick::core
