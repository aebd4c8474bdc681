#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace budtick::fetch {

// The pipes between the program and its request helper (budtick-fetch) carry frames: a kind
// byte, the payload's length as 4 bytes big-endian, the payload. The program writes one request
// (its fields, then EndOfRequest); the helper answers with Head (status and Content-Length, once,
// before the first part), any number of Parts, then Done, or Failed with curl's reason at any
// point. A GET's answer also carries Progress frames between the parts: how much of the body has
// come, at most PROGRESS_INTERVAL apart, and once more before Done. MaxBytes (a request's limit)
// and Progress came later than the other kinds; a request without a limit is written as before.
enum class FrameKind : char {
    // program → helper
    Method = 'M',
    Url = 'U',
    Accept = 'a',
    UserAgent = 'A',
    CaFile = 'C',
    TimeoutMs = 'T',
    MaxBytes = 'L',
    Body = 'B',
    EndOfRequest = 'E',
    // helper → program
    Head = 'H',
    Part = 'P',
    Progress = 'G',
    Done = 'D',
    Failed = 'F',
};

struct Frame {
    FrameKind kind = FrameKind::Done;
    std::string payload;
};

// Larger than any request body or curl write the program makes; a longer frame means the stream
// is out of step, and is refused before anything is allocated for it.
inline constexpr std::size_t MAX_PAYLOAD = 16 * 1024 * 1024;

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

/// Writes all of `data`, through short writes and interruptions. Fails on a closed pipe (EPIPE:
/// the caller keeps SIGPIPE from ending the process) or when the deadline passes first.
[[nodiscard]] core::Result<void> writeAll(int fd, std::string_view data, Deadline deadline = std::nullopt);

[[nodiscard]] core::Result<void> writeFrame(int fd, FrameKind kind, std::string_view payload,
                                            Deadline deadline = std::nullopt);

/// The next frame; no value at a clean end of the stream (between frames). An end inside a frame,
/// an unknown kind or an oversized length is an error, as is the deadline passing.
[[nodiscard]] core::Result<std::optional<Frame>> readFrame(int fd, Deadline deadline = std::nullopt);

/// The two kinds of request the program makes. Each has its fixed rules in the helper (protocols,
/// redirects, headers); the program chooses only the kind and the values below.
enum class Method {
    Get,  // the updater's: https only, redirects to https, the body streamed back
    PostJson,  // usage events: JSON body, no redirects, the answer's body thrown away
};

struct Request {
    Method method = Method::Get;
    std::string url;
    std::string accept;  // Get: the Accept header
    std::string userAgent;
    std::string extraCaFile;  // PEM certificate authorities trusted besides the system's; empty: none
    std::chrono::milliseconds timeout{0};  // the whole transfer's limit; 0: none
    // The most the answer's body may hold; a longer one (or one whose Content-Length says so)
    // ends the request with an error. 0: no limit.
    std::uint64_t maxBytes = 0;
    std::string body;  // PostJson: the JSON text
};

[[nodiscard]] core::Result<void> writeRequest(int fd, const Request& request, Deadline deadline = std::nullopt);
[[nodiscard]] core::Result<Request> readRequest(int fd);

/// Head's payload: the status and the Content-Length when the server gave one.
struct Head {
    long status = 0;
    std::optional<std::uint64_t> contentLength;
};
[[nodiscard]] std::string encodeHead(const Head& head);
[[nodiscard]] core::Result<Head> decodeHead(std::string_view payload);

/// Progress's payload: the body's bytes so far, and its whole length when the server gave one.
struct Progress {
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;

    bool operator==(const Progress&) const = default;
};
[[nodiscard]] std::string encodeProgress(const Progress& progress);
[[nodiscard]] core::Result<Progress> decodeProgress(std::string_view payload);

/// What the helper fails a request with when its body is longer than its limit, or announces
/// (Content-Length) that it will be.
[[nodiscard]] std::string tooLargeMessage(std::uint64_t maxBytes,
                                          std::optional<std::uint64_t> announced = std::nullopt);

/// The helper reports progress at most this often: enough for a moving bar, few enough that a
/// fast download does not flood the program with frames.
inline constexpr std::chrono::milliseconds PROGRESS_INTERVAL{100};

/// Decides when the next progress report is due: at the first bytes, then once PROGRESS_INTERVAL
/// has passed since the last report.
class ProgressPace {
public:
    [[nodiscard]] bool due(std::chrono::steady_clock::time_point now);

private:
    std::optional<std::chrono::steady_clock::time_point> m_last;
};

}  // namespace budtick::fetch
