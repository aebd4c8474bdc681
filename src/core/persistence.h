#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace budtick::core {

class KeyValueStore;

namespace storage_key {
inline constexpr std::string_view TimerStore = "timer-store";
inline constexpr std::string_view Sessions = "sessions";
inline constexpr std::string_view Settings = "settings";
inline constexpr std::string_view ThemeKey = "themeKey";
inline constexpr std::string_view Mode = "mode";
}  // namespace storage_key

inline constexpr int STORED_STATE_VERSION = 0;

// The envelope {"state":…,"version":0} in which each store keeps its fields.
struct StoredEnvelope {
    [[nodiscard]] static std::string toText(const nlohmann::ordered_json& state);
    // The "state" object of a stored text, or nothing when the text is not an envelope that
    // this version can use (the version case is logged as an error).
    [[nodiscard]] static std::optional<nlohmann::ordered_json> readState(std::string_view key,
                                                                         std::string_view text);
};

// One store's entry in the persisted key/value store. Without a key/value store (it could not be
// opened) the entry keeps nothing and warns at each save.
class PersistedEntry {
public:
    PersistedEntry(KeyValueStore* store, std::string_view key);

    // The stored "state" object, if there is a usable one.
    [[nodiscard]] std::optional<nlohmann::ordered_json> load() const;
    void save(const nlohmann::ordered_json& state) const;

    [[nodiscard]] std::string_view key() const { return m_key; }

private:
    KeyValueStore* m_store;
    std::string m_key;
};

// Stored values are read through these; each throws StoredTypeError when the JSON value is
// not of the type the program expects.
struct StoredTypeError {
    std::string expected;
};
[[nodiscard]] double storedNumber(const nlohmann::ordered_json& value);
[[nodiscard]] std::string storedString(const nlohmann::ordered_json& value);
[[nodiscard]] bool storedBool(const nlohmann::ordered_json& value);
[[nodiscard]] const nlohmann::ordered_json& storedMember(const nlohmann::ordered_json& object,
                                                         std::string_view member);

// Runs `apply` on one member of a stored state. A member of the wrong type leaves the field
// as it was (apply converts before it assigns) and logs a warning naming the entry and member.
void loadField(std::string_view key, std::string_view member, const nlohmann::ordered_json& value,
               const std::function<void(const nlohmann::ordered_json&)>& apply);

}  // namespace budtick::core
