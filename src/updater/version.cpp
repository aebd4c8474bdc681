/*
 * Turns version text into numbers and identifier lists, orders two such versions, and writes one
 * back as text. Parsing peels the text from the right, first the build part, then the pre-release,
 * until only the three numbers remain, and gives up at the first malformed piece. Comparison
 * relies on the parser having refused leading zeros in numeric pre-release identifiers.
 */
#include "updater/version.h"

#include <algorithm>
#include <charconv>

namespace budtick::updater {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierChar(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

bool allDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isDigit); }

// "0" is accepted but "01" is not. The digit test comes first so that an empty piece, as in
// "1..2", or a sign never reaches the conversion.
std::optional<std::uint64_t> readNumber(std::string_view s)
{
    if (!allDigits(s) || (s.size() > 1 && s.front() == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;  // beyond 64 bits
    return value;
}

// Splits `s` at '.', each piece a non-empty run of identifier characters.
std::optional<std::vector<std::string>> readIdentifiers(std::string_view s)
{
    std::vector<std::string> identifiers;
    while (true) {
        std::size_t dot = s.find('.');
        std::string_view piece = s.substr(0, dot);
        if (piece.empty() || !std::all_of(piece.begin(), piece.end(), isIdentifierChar))
            return std::nullopt;
        identifiers.emplace_back(piece);
        // The last piece ends the loop. A trailing dot, as in "rc.", instead leaves an empty
        // remainder, which the next round refuses as an empty piece.
        if (dot == std::string_view::npos)
            return identifiers;
        s.remove_prefix(dot + 1);
    }
}

// Numeric identifiers carry no leading zeros, so the longer is the larger and equal lengths
// compare as text; this needs no bound on their size.
int compareIdentifiers(const std::string& a, const std::string& b)
{
    bool aNumeric = allDigits(a);
    bool bNumeric = allDigits(b);
    if (aNumeric && bNumeric) {
        // "9" precedes "10" because it is shorter; a plain text comparison would put "10" first.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    // A numeric identifier precedes one with a letter or hyphen, so "1.0.0-2" comes before
    // "1.0.0-beta".
    if (aNumeric != bNumeric)
        return aNumeric ? -1 : 1;
    int order = a.compare(b);
    return order < 0 ? -1 : (order == 0 ? 0 : 1);
}

}  // namespace

std::optional<SemanticVersion> parseSemanticVersion(std::string_view text)
{
    while (!text.empty() && text.front() == 'v')
        text.remove_prefix(1);

    SemanticVersion version;
    // The build part is cut off before the search for '-', since it may contain hyphens itself:
    // "1.0.0+a-b" has no pre-release.
    if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        std::string_view build = text.substr(plus + 1);
        if (!readIdentifiers(build))
            return std::nullopt;
        version.build = std::string(build);
        text = text.substr(0, plus);
    }
    // Only the first hyphen separates; later ones belong to the identifiers, so "1.0.0-x-y" yields
    // the single identifier "x-y".
    if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        auto identifiers = readIdentifiers(text.substr(dash + 1));
        if (!identifiers)
            return std::nullopt;
        // This rule holds for the pre-release only: "1.0.0-01" is refused, while "1.0.0+01" is
        // accepted.
        for (const std::string& identifier : *identifiers) {
            if (allDigits(identifier) && identifier.size() > 1 && identifier.front() == '0')
                return std::nullopt;
        }
        version.preRelease = std::move(*identifiers);
        text = text.substr(0, dash);
    }

    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t dot = text.find('.');
        if ((i < 2) == (dot == std::string_view::npos))
            return std::nullopt;  // not exactly three parts
        auto number = readNumber(text.substr(0, dot));
        if (!number)
            return std::nullopt;
        *parts[i] = *number;
        text = i < 2 ? text.substr(dot + 1) : std::string_view();
    }
    return version;
}

int compareVersions(const SemanticVersion& a, const SemanticVersion& b)
{
    for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}}) {
        if (x != y)
            return x < y ? -1 : 1;
    }
    // A release follows all of its pre-releases.
    if (a.preRelease.empty() || b.preRelease.empty())
        return a.preRelease.empty() == b.preRelease.empty() ? 0 : (a.preRelease.empty() ? 1 : -1);
    std::size_t common = std::min(a.preRelease.size(), b.preRelease.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (int order = compareIdentifiers(a.preRelease[i], b.preRelease[i]); order != 0)
            return order;
    }
    // With all shared identifiers equal, the shorter list comes first: "1.0.0-alpha" precedes
    // "1.0.0-alpha.1".
    if (a.preRelease.size() == b.preRelease.size())
        return 0;
    return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
}

std::string toString(const SemanticVersion& version)
{
    std::string text =
        std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' + std::to_string(version.patch);
    // The first identifier is introduced by '-' and the later ones by '.', so a release without
    // identifiers gets no hyphen.
    for (std::size_t i = 0; i < version.preRelease.size(); ++i)
        text += (i == 0 ? "-" : ".") + version.preRelease[i];
    if (!version.build.empty())
        text += '+' + version.build;
    return text;
}

}  // namespace budtick::updater
