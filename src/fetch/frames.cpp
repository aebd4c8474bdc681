/*
 * Turns requests, answer heads and progress reports into frames on a pipe, and back. A request
 * goes out field by field through writeFrame and writeAll; readRequest gathers it with readFrame
 * until the frame that ends it. Reads and writes share waitFor for an optional deadline, and both
 * carry on after short transfers and EINTR. Numbers travel as decimal text and are parsed
 * strictly. Only ProgressPace keeps state between calls, so a stream's frames must be read in
 * order from its start.
 */
#include "frames.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace budtick::fetch {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t HEADER_SIZE = 5;
constexpr std::size_t READ_STEP = 64 * 1024;

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Waits until `fd` is ready for `events` or the deadline passes; without a deadline the blocking
// call itself waits.
core::Result<void> waitFor(int fd, short events, const Deadline& deadline)
{
    if (!deadline)
        return {};
    for (;;) {
        // Rounded up, so that 0.4 ms left still polls for 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
        if (left.count() <= 0)
            return core::Error{"the time limit passed"};
        pollfd one{fd, events, 0};
        // The cap keeps the value within poll's int. A longer wait takes several turns: 150 s left
        // polls for 60, 60 and 30 s.
        const int ready = ::poll(&one, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        if (ready > 0)
            return {};
        // A poll that timed out or was interrupted falls through to the next turn, which works out
        // the time left afresh.
        if (ready < 0 && errno != EINTR)
            return core::Error{systemError("poll")};
    }
}

// Reads `size` bytes, fewer only when the stream ends first: how many arrived.
core::Result<std::size_t> readUpTo(int fd, char* data, std::size_t size, const Deadline& deadline)
{
    std::size_t read = 0;
    while (read < size) {
        if (const core::Result<void> ready = waitFor(fd, POLLIN, deadline); !ready)
            return ready.error();
        const ssize_t got = ::read(fd, data + read, size - read);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return core::Error{systemError("read")};
        // Zero means the writing end is closed. The short count returned is how readFrame tells a
        // clean end from a broken frame.
        if (got == 0)
            break;
        read += static_cast<std::size_t>(got);
    }
    return read;
}

// FrameKind has a fixed underlying type, so casting an arbitrary byte to it is well defined. A new
// kind must be listed here too, or readFrame refuses its frames.
bool isKnownKind(char kind)
{
    switch (static_cast<FrameKind>(kind)) {
    case FrameKind::Method:
    case FrameKind::Url:
    case FrameKind::Accept:
    case FrameKind::UserAgent:
    case FrameKind::CaFile:
    case FrameKind::TimeoutMs:
    case FrameKind::MaxBytes:
    case FrameKind::Body:
    case FrameKind::EndOfRequest:
    case FrameKind::Head:
    case FrameKind::Part:
    case FrameKind::Progress:
    case FrameKind::Done:
    case FrameKind::Failed:
        return true;
    }
    return false;
}

// The whole text must be the number: "12x" stops before its end and gives nothing, as do empty
// text, a leading space or plus sign, and a value too large for T. A minus sign is accepted only
// when T is signed.
template <typename T> std::optional<T> number(std::string_view text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

core::Result<void> writeAll(int fd, std::string_view data, Deadline deadline)
{
    while (!data.empty()) {
        if (const core::Result<void> ready = waitFor(fd, POLLOUT, deadline); !ready)
            return ready;
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return core::Error{systemError("write")};
        // A write may take only part of the data; the next turn starts at the first byte not yet
        // written.
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

core::Result<void> writeFrame(int fd, FrameKind kind, std::string_view payload, Deadline deadline)
{
    // Checked before the cast below, so the length always fits its four bytes.
    if (payload.size() > MAX_PAYLOAD)
        return core::Error{"a frame of " + std::to_string(payload.size()) + " bytes is too long"};
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string frame;
    frame.reserve(HEADER_SIZE + payload.size());
    frame += static_cast<char>(kind);
    // Highest byte first: a length of 300 is sent as 0, 0, 1, 44.
    for (const int shift : {24, 16, 8, 0})
        frame += static_cast<char>((length >> shift) & 0xFF);
    frame += payload;
    return writeAll(fd, frame, deadline);
}

// Gathers the header, checks kind and length, then fills the payload step by step. After an error
// the position in the stream is no longer known to be a frame's start, so reading cannot simply
// resume.
core::Result<std::optional<Frame>> readFrame(int fd, Deadline deadline)
{
    char header[HEADER_SIZE];
    const core::Result<std::size_t> head = readUpTo(fd, header, HEADER_SIZE, deadline);
    if (!head)
        return head.error();
    // No byte at all is an end between frames; one to four bytes are a header cut short.
    if (*head == 0)
        return std::optional<Frame>();
    if (*head < HEADER_SIZE)
        return core::Error{"the stream ended inside a frame"};
    if (!isKnownKind(header[0]))
        return core::Error{"a frame of unknown kind " + std::to_string(static_cast<unsigned char>(header[0]))};
    std::uint32_t length = 0;
    // The cast to unsigned char matters where char is signed: a byte of 200 would otherwise turn
    // negative and set the higher bits. The bytes 0, 0, 1, 44 build up to 1, then 1 * 256 + 44 =
    // 300.
    for (std::size_t i = 1; i < HEADER_SIZE; ++i)
        length = (length << 8) | static_cast<unsigned char>(header[i]);
    if (length > MAX_PAYLOAD)
        return core::Error{"a frame of " + std::to_string(length) + " bytes is too long"};
    // The payload grows as it arrives: a frame whose stream ends early holds no more memory than
    // what came, however long it claimed to be.
    Frame frame{static_cast<FrameKind>(header[0]), {}};
    while (frame.payload.size() < length) {
        const std::size_t start = frame.payload.size();
        // A payload of 150,000 bytes arrives in steps of 65,536, 65,536 and 18,928. One of length
        // 0 skips the loop.
        const std::size_t step = std::min<std::size_t>(length - start, READ_STEP);
        frame.payload.resize(start + step);
        const core::Result<std::size_t> body = readUpTo(fd, frame.payload.data() + start, step, deadline);
        if (!body)
            return body.error();
        if (*body < step)
            return core::Error{"the stream ended inside a frame"};
    }
    return std::optional<Frame>(std::move(frame));
}

// Fields are written even when empty, except the size limit. EndOfRequest must stay last, because
// readRequest returns as soon as it sees it.
core::Result<void> writeRequest(int fd, const Request& request, Deadline deadline)
{
    const std::pair<FrameKind, std::string> fields[] = {
        {FrameKind::Method, request.method == Method::Get ? "GET" : "POST-JSON"},
        {FrameKind::Url, request.url},
        {FrameKind::Accept, request.accept},
        {FrameKind::UserAgent, request.userAgent},
        {FrameKind::CaFile, request.extraCaFile},
        {FrameKind::TimeoutMs, std::to_string(request.timeout.count())},
        {FrameKind::Body, request.body},
        {FrameKind::EndOfRequest, {}},
    };
    for (const auto& [kind, value] : fields) {
        // A limit goes just before the end of the request, and only when there is one.
        if (kind == FrameKind::EndOfRequest && request.maxBytes > 0) {
            if (const core::Result<void> written =
                    writeFrame(fd, FrameKind::MaxBytes, std::to_string(request.maxBytes), deadline);
                !written)
                return written;
        }
        // The first failure stops the request, leaving the reader without its EndOfRequest.
        if (const core::Result<void> written = writeFrame(fd, kind, value, deadline); !written)
            return written;
    }
    return {};
}

// Accepts the fields in any order. One that never comes keeps Request's default, and a repeated
// one replaces the earlier value. It passes no deadline, so it blocks until the request is
// complete, the stream ends or an error turns up.
core::Result<Request> readRequest(int fd)
{
    Request request;
    for (;;) {
        core::Result<std::optional<Frame>> frame = readFrame(fd);
        if (!frame)
            return frame.error();
        if (!*frame)
            return core::Error{"the request ended early"};
        // A reference into this turn's frame, so the string fields can be moved out without
        // copying the payload.
        std::string& value = (*frame)->payload;
        switch ((*frame)->kind) {
        case FrameKind::Method:
            if (value != "GET" && value != "POST-JSON")
                return core::Error{"an unknown method \"" + value + "\""};
            request.method = value == "GET" ? Method::Get : Method::PostJson;
            break;
        case FrameKind::Url:
            request.url = std::move(value);
            break;
        case FrameKind::Accept:
            request.accept = std::move(value);
            break;
        case FrameKind::UserAgent:
            request.userAgent = std::move(value);
            break;
        case FrameKind::CaFile:
            request.extraCaFile = std::move(value);
            break;
        case FrameKind::TimeoutMs: {
            const std::optional<std::int64_t> ms = number<std::int64_t>(value);
            // The signed parse lets "-5" through as a number, so negatives are refused here; 0
            // stays valid and means no limit.
            if (!ms || *ms < 0)
                return core::Error{"a time limit that is not a number of milliseconds"};
            request.timeout = std::chrono::milliseconds(*ms);
            break;
        }
        case FrameKind::MaxBytes: {
            const std::optional<std::uint64_t> bytes = number<std::uint64_t>(value);
            // Parsed as unsigned, so a minus sign already fails in number.
            if (!bytes)
                return core::Error{"a size limit that is not a number of bytes"};
            request.maxBytes = *bytes;
            break;
        }
        case FrameKind::Body:
            request.body = std::move(value);
            break;
        case FrameKind::EndOfRequest:
            return request;
        default:
            return core::Error{"an answer's frame inside the request"};
        }
    }
}

// Status 200 with a length of 5120 gives "200 5120", and without a length "200 -". decodeHead
// reads both forms back.
std::string encodeHead(const Head& head)
{
    return std::to_string(head.status) + " " + (head.contentLength ? std::to_string(*head.contentLength) : "-");
}

namespace {

// "<first> <second>", the second a number or "-" for none: a head's status and length, or a
// progress report's bytes so far and total. Nothing when the first is not a number; the second
// is an error of its own.
template <typename First> struct NumberPair {
    std::optional<First> first;
    std::optional<std::uint64_t> second;
    // Tells a second value left out on purpose, "-", from one that could not be parsed; second is
    // empty in both cases.
    bool secondReadable = true;
};

// Splits at the first space. "200 -" gives 200 and no second value, still readable; "200 1 2"
// leaves "1 2" as the second part, which is not a number and clears secondReadable.
template <typename First> NumberPair<First> numberPair(std::string_view payload)
{
    NumberPair<First> pair;
    const std::size_t space = payload.find(' ');
    // Without a space even a valid number is dropped: "200" alone leaves first empty, and the
    // callers report it as missing.
    if (space == std::string_view::npos)
        return pair;
    pair.first = number<First>(payload.substr(0, space));
    const std::string_view second = payload.substr(space + 1);
    if (second != "-") {
        pair.second = number<std::uint64_t>(second);
        pair.secondReadable = pair.second.has_value();
    }
    return pair;
}

}  // namespace

// The status is checked first, so a payload with both parts bad is reported as lacking a status.
core::Result<Head> decodeHead(std::string_view payload)
{
    const NumberPair<long> pair = numberPair<long>(payload);
    if (!pair.first)
        return core::Error{"a head without a status"};
    if (!pair.secondReadable)
        return core::Error{"a head with a Content-Length that is not a number"};
    return Head{*pair.first, pair.second};
}

std::string encodeProgress(const Progress& progress)
{
    return std::to_string(progress.received) + " " + (progress.total ? std::to_string(*progress.total) : "-");
}

// The count is unsigned, so "-1 10" fails as a missing byte count, while "10 -" is a report with
// an unknown total.
core::Result<Progress> decodeProgress(std::string_view payload)
{
    const NumberPair<std::uint64_t> pair = numberPair<std::uint64_t>(payload);
    if (!pair.first)
        return core::Error{"a progress report without a byte count"};
    if (!pair.secondReadable)
        return core::Error{"a progress report with a total that is not a number"};
    return Progress{*pair.first, pair.second};
}

// The announced size is named only when given; otherwise the text says just that the limit was
// passed.
std::string tooLargeMessage(std::uint64_t maxBytes, std::optional<std::uint64_t> announced)
{
    const std::string limit = "the limit of " + std::to_string(maxBytes) + " bytes";
    if (announced)
        return "the answer announces " + std::to_string(*announced) + " bytes, more than " + limit;
    return "the answer is larger than " + limit;
}

// Calls at 0, 60, 120 and 220 ms give true, false, true, true: the third is measured from 0, the
// last from 120, and exactly 100 ms is enough.
bool ProgressPace::due(std::chrono::steady_clock::time_point now)
{
    if (m_last && now - *m_last < PROGRESS_INTERVAL)
        return false;
    // Moved only when a report is due. If refused calls moved it too, calls 60 ms apart would
    // never be due again.
    m_last = now;
    return true;
}

}  // namespace budtick::fetch
