#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model.h"
#include "core/result.h"

namespace budtick::updater {

/// What the endpoint template's placeholders stand for.
struct EndpointValues {
    std::string currentVersion;  // {{current_version}}: "0.3.2"
    std::string target;  // {{target}}: the operating system, "linux", "windows"
    std::string arch;  // {{arch}}: "x86_64"
    std::string bundleType;  // {{bundle_type}}: "nsis", "msi" or "unknown"
};

/// The request URL: each placeholder replaced, in its plain form ("{{arch}}") and in the form that
/// URL parsing leaves ("%7B%7Barch%7D%7D", hex digits in either case). Values go in as they are.
[[nodiscard]] std::string expandEndpoint(std::string_view templ, const EndpointValues& values);

/// Success when `url` is https (the scheme in any case) and names a host.
[[nodiscard]] core::Result<void> requireHttps(std::string_view url);

/// The release server's answer, checked for the fields the decision needs.
struct ReleaseManifest {
    std::string version;  // as written, leading 'v's included; read by decideUpdate
    std::optional<std::string> notes;
    std::optional<std::string> pubDate;  // a valid RFC 3339 date-time when present
    core::Json platforms;  // an object, or null when absent
    std::optional<std::string> url;  // top level, used only without "platforms"
    std::optional<std::string> signature;
    core::Json raw;  // the whole manifest as received
};

/// Reads a release manifest. Absent optional fields may also be null. Fails when the body is not
/// a JSON object, "version" is missing or not text, a field has the wrong type, "platforms" and
/// "url" (or "signature") are both missing, or "pub_date" is not an RFC 3339 date-time.
[[nodiscard]] core::Result<ReleaseManifest> readReleaseManifest(std::string_view body);

/// The keys of "platforms" to look for, best first: on "windows" "windows-<arch>-nsis" or
/// "windows-<arch>-msi" when the bundle type is one of those, then "windows-<arch>"; on "linux"
/// "linux-<arch>-appimage" then "linux-<arch>"; elsewhere "<os>-<arch>".
[[nodiscard]] std::vector<std::string> platformKeys(std::string_view os, std::string_view arch,
                                                    std::string_view bundleType);

/// A newer release, with the installer to download.
struct UpdateRecord {
    std::string currentVersion;
    std::string version;  // the release's version without leading 'v's
    std::optional<std::string> date;  // "pub_date"
    std::optional<std::string> body;  // "notes"
    std::string url;
    std::string signature;  // Base64 of the whole .minisig file
    core::Json manifest;
};

/// Nothing when the manifest's version is not above `currentVersion`; otherwise the record, with
/// the url and signature of the first key of `keys` present in "platforms", or the top-level ones
/// when "platforms" is absent. Fails when either version cannot be read, when "platforms" holds
/// none of `keys`, or when the chosen entry lacks a text "url" or "signature".
[[nodiscard]] core::Result<std::optional<UpdateRecord>>
decideUpdate(const ReleaseManifest& manifest, std::string_view currentVersion, const std::vector<std::string>& keys);

}  // namespace budtick::updater
