#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace budtick::updater {

/// A semantic version (semver.org 2.0.0): "1.2.3-beta.2+build.7".
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;  // identifiers; numeric ones have no leading zero
    std::string build;  // without the '+'; plays no part in the order
};

/// Reads a version, ignoring any number of leading 'v' characters ("v0.4.0", "vv1.0.0").
/// Nothing when the text is not a semantic version: a missing part, a leading zero in a number,
/// an empty identifier, a character outside [0-9A-Za-z-], or a number beyond 64 bits.
[[nodiscard]] std::optional<SemanticVersion> parseSemanticVersion(std::string_view text);

/// Negative, zero or positive as `a` precedes, equals or follows `b` in semantic-version order.
[[nodiscard]] int compareVersions(const SemanticVersion& a, const SemanticVersion& b);

/// The version written back without leading 'v's: "0.4.0-rc.1+abc".
[[nodiscard]] std::string toString(const SemanticVersion& version);

}  // namespace budtick::updater
