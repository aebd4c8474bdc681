#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model.h"
#include "core/result.h"

namespace budtick::usage {

inline constexpr std::string_view LIB_NAME = "budtick-desktop";
/// The program's version (set by the build).
extern const std::string_view LIB_VERSION;

/// Where and as whom events are sent. An empty token, or the user's do-not-track wish (the
/// caller reads DO_NOT_TRACK=1 from the environment), turns the client off: nothing is queued
/// or sent.
struct UsageSettings {
    std::string token;  // the analytics project's public write token
    std::string host;  // an origin: "https://eu.i.example.com"
    std::string extraCaFile;  // PEM certificate authorities trusted besides the system's; empty: none
    bool doNotTrack = false;

    [[nodiscard]] bool enabled() const { return !token.empty() && !doNotTrack; }
};

/// Whether a DO_NOT_TRACK value asks not to be tracked: "1", "true" or "yes", in any case.
[[nodiscard]] bool doNotTrackRequested(const char* value);

/// The ingestion host as an origin without a trailing slash, or why it is refused: https for
/// any host, plain http only for 127.0.0.1 and localhost (the tests' own servers); no path,
/// query or credentials.
[[nodiscard]] core::Result<std::string> checkHost(std::string_view host);

/// The batch capture address of a checked origin: "{host}/batch/".
[[nodiscard]] std::string batchUrl(std::string_view origin);

/// `ms` since the Unix epoch as ISO 8601 UTC with milliseconds: "2023-11-14T22:13:20.000Z".
[[nodiscard]] std::string isoTimestamp(std::int64_t ms);

/// One event as the service's batch API takes it:
///
///     {"event": name, "properties": {...own..., "distinct_id", "$lib", "$lib_version",
///      "platform": "desktop", "app": "budtick_desktop"}, "timestamp", "uuid"}
///
/// The event's own properties keep their JSON types; the client's fields win a name clash.
[[nodiscard]] core::Json eventRecord(std::string_view name, const core::Json& properties, std::string_view distinctId,
                                     std::int64_t timestampMs, std::string_view uuid);

/// The body of one POST: {"api_key": token, "batch": [events...], "sent_at": now}. `events`
/// are the JSON texts of `eventRecord`s, as the queue keeps them.
[[nodiscard]] std::string batchBody(std::string_view token, const std::vector<std::string>& events,
                                    std::int64_t sentAtMs);

}  // namespace budtick::usage
