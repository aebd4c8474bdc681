#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace budtick::fetch {
class Cancellation;
}

namespace budtick::updater {

// One GET over https, made by the request helper (budtick-fetch). Certificates and host names are
// always checked; redirects are followed, to https only. There is no time limit for a transfer
// that makes progress; a connection that sends nothing for a minute is given up. A body longer
// than `maxBytes` ends the request with an error as soon as that shows, before it is all in.
struct HttpRequest {
    std::string url;
    std::string accept;  // the Accept header
    std::string userAgent;
    std::string extraCaFile;  // PEM certificate authorities trusted besides the system's; empty: none
    std::filesystem::path helper;  // the budtick-fetch to run; empty: the program's own
    fetch::Cancellation* cancellation = nullptr;  // gives the request up from another thread
    std::uint64_t maxBytes = 0;  // the most the body may hold; 0: no limit
};

struct HttpResponse {
    long status = 0;
    std::vector<std::uint8_t> body;  // kept only when the request asked for it
};

// What a successful (2xx) answer's body does as it arrives: `started` once, before the first
// part, with the Content-Length when the server gave one; then `part` for each piece, and now and
// then (a few times a second at most) `progress` with the bytes so far and the whole length when
// known.
struct HttpBodyEvents {
    std::function<void(std::optional<std::uint64_t> contentLength)> started;
    std::function<void(std::span<const std::uint8_t> part)> part;
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> progress;
    bool keepBody = true;
};

// Blocks until the whole answer is in: run it off the window's thread. Fails only when no
// answer came (no connection, a refused certificate, a broken transfer), with curl's reason, or
// when the helper could not run or died; an answer of any status is a response.
[[nodiscard]] core::Result<HttpResponse> httpGet(const HttpRequest& request, const HttpBodyEvents& events = {});

}  // namespace budtick::updater
