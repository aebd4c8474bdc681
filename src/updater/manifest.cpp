/*
 * Covers the decisions of an update check: it fills in the endpoint template, tests the URL, reads
 * the server's JSON answer and tells whether that offers a newer version. readReleaseManifest
 * checks the fields once, so decideUpdate can count on a top-level url and signature when
 * "platforms" is null. platformKeys builds the ordered keys that decideUpdate looks up. Expected
 * failures come back as core::Error, and nothing is kept between calls.
 */
#include "updater/manifest.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/json_reader.h"
#include "updater/rfc3339.h"
#include "updater/version.h"

namespace budtick::updater {
namespace {

using core::Json;

// Manifests are small and flat; a document nested deeper than this is not one.
constexpr int MAX_MANIFEST_DEPTH = 64;

// Maps ASCII letters only, so the result does not depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

// The length of `brace` at `at`, plain or percent-encoded ("%7B" / "%7b"), or 0.
std::size_t braceLength(std::string_view text, std::size_t at, char brace, std::string_view encoded)
{
    if (at < text.size() && text[at] == brace)
        return 1;
    // `at` may equal the text's length, where substr gives an empty view and the result is 0;
    // beyond it substr would throw. The callers stay in range because they advance only by lengths
    // already matched.
    if (startsWithNoCase(text.substr(at), encoded))
        return encoded.size();
    return 0;
}

// The length of "{{name}}" at `at` in any mix of plain and encoded braces, or 0.
std::size_t placeholderLength(std::string_view text, std::size_t at, std::string_view name)
{
    std::size_t length = 0;
    // Each brace is matched by itself, so "{%7B" is a valid opening of four characters. In all,
    // "{{arch}}" measures 8 and "%7B%7Barch%7D%7D" measures 16.
    for (int i = 0; i < 2; ++i) {
        std::size_t brace = braceLength(text, at + length, '{', "%7B");
        if (brace == 0)
            return 0;
        length += brace;
    }
    // The name has to match exactly, case included, although the hex digits of the braces may be
    // in either case.
    if (text.substr(at + length, name.size()) != name)
        return 0;
    length += name.size();
    for (int i = 0; i < 2; ++i) {
        std::size_t brace = braceLength(text, at + length, '}', "%7D");
        if (brace == 0)
            return 0;
        length += brace;
    }
    return length;
}

// A text member: absent or null gives nothing, any other type an error.
core::Result<std::optional<std::string>> optionalText(const Json& object, const char* name)
{
    auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return std::optional<std::string>();
    if (!found->is_string())
        return core::Error{std::string("the release manifest's \"") + name + "\" is not text"};
    return std::optional<std::string>(found->get<std::string>());
}

std::string quotedList(const std::vector<std::string>& keys)
{
    std::string list;
    // Three keys read as "a", "b" or "c", two as "a" or "b"; an empty list gives an empty string.
    for (std::size_t i = 0; i < keys.size(); ++i)
        list += (i == 0 ? "\"" : (i + 1 == keys.size() ? " or \"" : ", \"")) + keys[i] + '"';
    return list;
}

}  // namespace

std::string expandEndpoint(std::string_view templ, const EndpointValues& values)
{
    const std::array<std::pair<std::string_view, const std::string*>, 4> placeholders = {{
        {"current_version", &values.currentVersion},
        {"target", &values.target},
        {"arch", &values.arch},
        {"bundle_type", &values.bundleType},
    }};
    std::string url;
    std::size_t at = 0;
    // Only the template is scanned, never the text already written to `url`, so a value that
    // itself contains "{{arch}}" is not expanded again. A placeholder with an unknown name matches
    // nothing and is copied through character by character.
    while (at < templ.size()) {
        bool replaced = false;
        for (const auto& [name, value] : placeholders) {
            if (std::size_t length = placeholderLength(templ, at, name); length != 0) {
                url += *value;
                at += length;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            url += templ[at++];
    }
    return url;
}

core::Result<void> requireHttps(std::string_view url)
{
    const core::Error refused{"the update endpoint must use https: \"" + std::string(url) + '"'};
    if (!startsWithNoCase(url, "https://"))
        return refused;
    std::string_view authority = url.substr(8);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    // The host ends at a port, unless it is a bracketed IPv6 address.
    std::string_view host;
    // For "[::1]:443" the cut falls just after the bracket and keeps "[::1]". Without a closing
    // bracket, npos + 1 wraps to 0, so the host is empty and the URL is refused. A missing port
    // gives npos, which keeps the whole authority.
    if (!authority.empty())
        host = authority.substr(0, authority.front() == '[' ? authority.find(']') + 1 : authority.find(':'));
    if (host.empty() || host == "[]")
        return core::Error{"the update endpoint must use https with a host name: \"" + std::string(url) + '"'};
    return {};
}

core::Result<ReleaseManifest> readReleaseManifest(std::string_view body)
{
    auto parsed = core::readJsonText(body, MAX_MANIFEST_DEPTH);
    if (!parsed)
        return core::Error{"the release manifest is not JSON: " + parsed.error().message};
    if (!parsed->is_object())
        return core::Error{"the release manifest is not a JSON object"};
    // The reader leaves a marker where a value could not be held; passed on, it would reach the
    // views as null. A manifest holding one was not made by our release server.
    if (const auto place = core::findUnreadable(*parsed)) {
        const std::string what = place->kind == core::UnreadableValue::TooDeep
            ? "is nested more than " + std::to_string(MAX_MANIFEST_DEPTH) + " levels deep"
            : std::string("holds a number out of range");
        return core::Error{"the release manifest " + what + " (at " + place->path + ")"};
    }
    // A reference into `parsed`, as are the iterators taken from it below, so `parsed` may be
    // moved into manifest.raw only after the last field has been read.
    const Json& object = *parsed;

    ReleaseManifest manifest;
    auto version = object.find("version");
    if (version == object.end() || !version->is_string())
        return core::Error{"the release manifest has no \"version\" text"};
    manifest.version = version->get<std::string>();

    for (auto [name, field] : {std::pair{"notes", &manifest.notes}, std::pair{"pub_date", &manifest.pubDate},
                               std::pair{"url", &manifest.url}, std::pair{"signature", &manifest.signature}}) {
        auto text = optionalText(object, name);
        if (!text)
            return text.error();
        *field = std::move(*text);
    }
    if (auto platforms = object.find("platforms"); platforms != object.end() && !platforms->is_null()) {
        if (!platforms->is_object())
            return core::Error{"the release manifest's \"platforms\" is not an object"};
        // manifest.platforms stays null when the member is absent or null, and decideUpdate takes
        // that as the sign to use the top-level fields. An empty object is not null: it passes
        // here, but then offers no key to find.
        manifest.platforms = *platforms;
    }
    if (manifest.platforms.is_null() && !manifest.url)
        return core::Error{"the release manifest has neither \"platforms\" nor \"url\""};
    if (manifest.platforms.is_null() && !manifest.signature)
        return core::Error{"the release manifest has neither \"platforms\" nor \"signature\""};
    if (manifest.pubDate) {
        if (auto checked = checkRfc3339DateTime(*manifest.pubDate); !checked)
            return core::Error{"the release manifest's \"pub_date\" is not an RFC 3339 date-time (\""
                               + *manifest.pubDate + "\"): " + checked.error().message};
    }
    manifest.raw = std::move(*parsed);
    return manifest;
}

std::vector<std::string> platformKeys(std::string_view os, std::string_view arch, std::string_view bundleType)
{
    std::string base = std::string(os) + '-' + std::string(arch);
    // Any other bundle type, such as "unknown", falls through to the plain key at the end. On
    // Linux the bundle type plays no part.
    if (os == "windows" && (bundleType == "nsis" || bundleType == "msi"))
        return {base + '-' + std::string(bundleType), base};
    // The Linux keys are our own addition: the release server offers an AppImage under
    // "linux-<arch>-appimage", with "linux-<arch>" as the plain fallback.
    if (os == "linux")
        return {base + "-appimage", base};
    return {base};
}

core::Result<std::optional<UpdateRecord>> decideUpdate(const ReleaseManifest& manifest, std::string_view currentVersion,
                                                       const std::vector<std::string>& keys)
{
    auto offered = parseSemanticVersion(manifest.version);
    if (!offered)
        return core::Error{"the release manifest's version \"" + manifest.version + "\" is not a semantic version"};
    auto running = parseSemanticVersion(currentVersion);
    if (!running)
        return core::Error{"the running version \"" + std::string(currentVersion) + "\" is not a semantic version"};
    // Compared before the platforms are looked at, so a release that is not newer gives nothing
    // even when it has no entry for this platform. Equal versions count as not newer.
    if (compareVersions(*offered, *running) <= 0)
        return std::optional<UpdateRecord>();

    UpdateRecord record;
    record.currentVersion = std::string(currentVersion);
    // Written from the parsed version rather than copied from the manifest, so the record does not
    // carry the leading 'v's.
    record.version = toString(*offered);
    record.date = manifest.pubDate;
    record.body = manifest.notes;
    record.manifest = manifest.raw;

    if (manifest.platforms.is_null()) {
        // readReleaseManifest guarantees both without "platforms".
        record.url = manifest.url.value_or("");
        record.signature = manifest.signature.value_or("");
        return std::optional<UpdateRecord>(std::move(record));
    }
    // The first key present decides. If its entry lacks a text url or signature the call fails
    // instead of trying the next key, so a broken specific entry is not hidden by the plain
    // fallback.
    for (const std::string& key : keys) {
        auto entry = manifest.platforms.find(key);
        if (entry == manifest.platforms.end())
            continue;
        for (auto [name, field] : {std::pair{"url", &record.url}, std::pair{"signature", &record.signature}}) {
            // `at` throws for a missing member, so it is reached only after `contains`; an entry
            // that is not an object ends in the same error as a missing field.
            const Json* value = entry->is_object() && entry->contains(name) ? &entry->at(name) : nullptr;
            if (value == nullptr || !value->is_string())
                return core::Error{"the release manifest's platform \"" + key + "\" has no \"" + name + "\" text"};
            *field = value->get<std::string>();
        }
        return std::optional<UpdateRecord>(std::move(record));
    }
    return core::Error{"the release manifest's \"platforms\" holds none of the platform keys " + quotedList(keys)};
}

}  // namespace budtick::updater
