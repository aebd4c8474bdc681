#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace budtick::core {

/// The first code point of UTF-8 text and its length in bytes, or nothing when the text does not
/// start with a well-formed sequence (RFC 3629: overlong forms, surrogates and values past
/// U+10FFFF are not).
[[nodiscard]] std::optional<std::pair<char32_t, std::size_t>> firstCodePoint(std::string_view text);

/// Appends `cp` encoded as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace budtick::core
