/*
 * Builds what goes over the wire for usage events, and decides where it may go. A host that passes
 * the check becomes the origin to which the batch path is appended; each event becomes a JSON
 * record, and the records' texts are later joined into one request body. The functions keep no
 * state between calls, and records and bodies share one timestamp format.
 */
#include "payload.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/json_text.h"

namespace budtick::usage {

const std::string_view LIB_VERSION = BUDTICK_VERSION;

core::Result<std::string> checkHost(std::string_view host)
{
    const auto refuse = [host](std::string_view why) {
        return core::Error{"the analytics host \"" + std::string(host) + "\" " + std::string(why)};
    };
    std::string origin(host);
    while (!origin.empty() && origin.back() == '/')
        origin.pop_back();
    const auto scheme = origin.find("://");
    if (scheme == std::string::npos)
        return refuse("is not an origin such as https://host");
    const std::string protocol = origin.substr(0, scheme);
    const std::string authority = origin.substr(scheme + 3);
    if (authority.empty() || authority.find_first_of("/?#@ ") != std::string::npos)
        return refuse("must be an origin only: a host and an optional port, no path, query or user");
    if (protocol == "https")
        return origin;
    if (protocol != "http")
        return refuse("must use https");
    // Plain http only reaches this machine: the tests' recording servers.
    const std::string name = authority.substr(0, authority.find(':'));
    if (name != "127.0.0.1" && name != "localhost")
        return refuse("must use https (plain http is allowed only for 127.0.0.1 and localhost)");
    return origin;
}

std::string batchUrl(std::string_view origin) { return std::string(origin) + "/batch/"; }

std::string isoTimestamp(std::int64_t ms)
{
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds(ms)};
    // Rounding down rather than towards zero keeps the time of day non-negative before 1970: -1 ms
    // becomes 23:59:59.999 on 1969-12-31.
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

core::Json eventRecord(std::string_view name, const core::Json& properties, std::string_view distinctId,
                       std::int64_t timestampMs, std::string_view uuid)
{
    // Properties that are not a JSON object, such as null or an array, are replaced by an empty
    // object, so the fields below can be set by key.
    core::Json props = properties.is_object() ? properties : core::Json::object();
    props["distinct_id"] = distinctId;
    props["$lib"] = LIB_NAME;
    props["$lib_version"] = LIB_VERSION;
    // Registered once for the whole program; they go with every event.
    props["platform"] = "desktop";
    props["app"] = "budtick_desktop";
    core::Json record = core::Json::object();
    record["event"] = name;
    record["properties"] = std::move(props);
    record["timestamp"] = isoTimestamp(timestampMs);
    record["uuid"] = uuid;
    return record;
}

// The events are inserted as they are, without parsing, so one malformed text would spoil the
// whole body. The token is plain text and is quoted and escaped here. An empty list gives
// "batch":[].
std::string batchBody(std::string_view token, const std::vector<std::string>& events, std::int64_t sentAtMs)
{
    std::string body = "{\"api_key\":" + core::toJsonString(token) + ",\"batch\":[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0)
            body += ',';
        body += events[i];
    }
    body += "],\"sent_at\":" + core::toJsonString(isoTimestamp(sentAtMs)) + "}";
    return body;
}

bool doNotTrackRequested(const char* value)
{
    if (!value)
        return false;
    std::string lower(value);
    // The lambda takes an unsigned char because `std::tolower` is undefined for negative values
    // other than EOF, which a plain char may hold.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The whole value must match, so an empty string or "1 " with a trailing space does not count
    // as a request.
    return lower == "1" || lower == "true" || lower == "yes";
}

}  // namespace budtick::usage
