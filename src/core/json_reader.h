#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "result.h"

namespace budtick::core {

// How deep stored JSON may nest (containers, the envelope included). The plant documents need a
// few dozen levels; anything far deeper is damage, and would exhaust the stack of the recursive
// copies that nlohmann-json makes of a document.
inline constexpr int MAX_STORED_JSON_DEPTH = 512;

// What stands in for a value that is valid JSON but cannot be held.
enum class UnreadableValue : std::uint8_t {
    NumberOutOfRange = 1,  // beyond the range of a double, e.g. 1e999
    TooDeep = 2,  // a container nested deeper than the limit
};

/// Reads JSON text without recursion, member order kept. A value that cannot be held becomes a
/// marker (see `unreadableValue`) in its place, so that the rest of the document still loads; a
/// marker is of none of the JSON types and fails every type check. Text that is not JSON
/// (syntax, invalid UTF-8, a lone surrogate escape, NaN) is an error.
///
///     Result<Json> parsed = readJsonText(R"({"a":1e999,"b":2})");
///     // parsed->at("a") is a NumberOutOfRange marker, parsed->at("b") is 2
[[nodiscard]] Result<nlohmann::ordered_json> readJsonText(std::string_view text, int maxDepth = MAX_STORED_JSON_DEPTH);

/// The kind of marker `value` is, or nothing for an ordinary value.
[[nodiscard]] std::optional<UnreadableValue> unreadableValue(const nlohmann::ordered_json& value);
[[nodiscard]] nlohmann::ordered_json unreadableMarker(UnreadableValue kind);

/// The first marker inside `value` (or `value` itself), with its place written as member names
/// and indexes, e.g. `."layers"[3]."ks"`; the place is empty for `value` itself.
struct UnreadablePlace {
    std::string path;
    UnreadableValue kind;
};
[[nodiscard]] std::optional<UnreadablePlace> findUnreadable(const nlohmann::ordered_json& value);

/// Words for the log: "holds a number out of range", "is nested too deeply".
[[nodiscard]] std::string describe(UnreadableValue kind);

}  // namespace budtick::core
