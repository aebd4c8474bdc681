#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace budtick::core {

// Writes JSON text the way the persisted entries and the window events spell it: no
// whitespace, members in insertion order, only the escapes JSON requires, and every number
// in the ECMAScript Number-to-String form (25, 0.1, 1.1368683772161603e-13, 1e+21; -0 as 0).
[[nodiscard]] std::string toJsonText(const nlohmann::ordered_json& value);
void appendJsonText(std::string& out, const nlohmann::ordered_json& value);

// A value that toJsonText writes out as the text of `value`, written here once: for a large part
// of a message that is sent again and again unchanged (the plant's document in every timer
// update). To everything else it is a binary value, which no document read from text holds.
[[nodiscard]] nlohmann::ordered_json preWrittenJson(const nlohmann::ordered_json& value);
// The same for a text already written (which must be one JSON value written as toJsonText does).
[[nodiscard]] nlohmann::ordered_json preWrittenText(std::string_view text);

[[nodiscard]] std::string formatNumber(double value);
void appendJsonString(std::string& out, std::string_view text);
// `text` as a JSON string, quotation marks included: "sessions".
[[nodiscard]] std::string toJsonString(std::string_view text);

}  // namespace budtick::core
