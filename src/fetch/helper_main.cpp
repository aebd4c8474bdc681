// budtick-fetch: performs one https request for Budtick and exits.
//
// The program keeps libcurl out of its own process (see core/fetch/fetch_process.h): it starts
// this helper for each request, with its pid as the one argument, writes the request to our
// stdin and reads the answer from our stdout, both as frames (core/fetch/frames.h). The rules of
// each kind of request (protocols, redirects, headers, certificate checks) live here and nowhere
// else.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "fetch/frames.h"

namespace {

using namespace budtick;

// Exit statuses; the program reads the answer's frames, these only name what went wrong.
constexpr int ANSWERED = 0;
constexpr int STDOUT_CLOSED = 1;
constexpr int BAD_START = 2;
constexpr int BAD_REQUEST = 3;

struct Transfer {
    CURL* handle = nullptr;
    bool forwardBody = false;  // a GET's: the parts and their progress go to the program
    std::uint64_t maxBytes = 0;  // 0: no limit
    bool headSent = false;
    bool stdoutClosed = false;
    bool tooLarge = false;
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;  // the Content-Length, once the head is out
    std::optional<std::uint64_t> announced;  // the Content-Length of the answer whose headers came last
    std::uint64_t reported = 0;  // the count in the last progress report
    fetch::ProgressPace pace;
};

bool send(fetch::FrameKind kind, std::string_view payload)
{
    return static_cast<bool>(fetch::writeFrame(STDOUT_FILENO, kind, payload));
}

// The head goes out once: before the first part, or at the end of an empty body.
bool sendHead(Transfer& transfer)
{
    if (transfer.headSent)
        return true;
    transfer.headSent = true;
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const fetch::Head head{
        status, length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt};
    transfer.total = head.contentLength;
    return send(fetch::FrameKind::Head, fetch::encodeHead(head));
}

// Notes the Content-Length, for the message when it is over the limit: curl refuses such an
// answer before it says what the length was.
std::size_t header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    std::string_view line(data, length);
    // Each answer on the way (a redirect, then the file) starts with its status line.
    if (line.starts_with("HTTP/"))
        transfer.announced.reset();
    constexpr std::string_view NAME = "content-length:";
    if (line.size() <= NAME.size() || !std::equal(NAME.begin(), NAME.end(), line.begin(), [](char name, char got) {
            return name == (got >= 'A' && got <= 'Z' ? static_cast<char>(got - 'A' + 'a') : got);
        }))
        return length;
    line.remove_prefix(NAME.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), bytes);
    if (error == std::errc() && end != line.data())
        transfer.announced = bytes;
    return length;
}

// A GET's progress, when it is due or `final`, and only when the count moved since the last one.
bool sendProgress(Transfer& transfer, bool final)
{
    if (!transfer.forwardBody || transfer.received == transfer.reported)
        return true;
    if (!transfer.pace.due(std::chrono::steady_clock::now()) && !final)
        return true;
    transfer.reported = transfer.received;
    return send(fetch::FrameKind::Progress, fetch::encodeProgress({transfer.received, transfer.total}));
}

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer.received += length;
    // Past the limit nothing more is taken, or passed on.
    if (transfer.maxBytes > 0 && transfer.received > transfer.maxBytes) {
        transfer.tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (!sendHead(transfer) || (transfer.forwardBody && length > 0 && !send(fetch::FrameKind::Part, {data, length}))
        || !sendProgress(transfer, false)) {
        transfer.stdoutClosed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

// curl calls this at least once a second: when the program has gone (the reading end of our
// stdout closed), a transfer that hangs ends here rather than at its time limit, if any.
int progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    pollfd out{STDOUT_FILENO, 0, 0};
    return ::poll(&out, 1, 0) > 0 && (out.revents & (POLLERR | POLLHUP)) != 0 ? 1 : 0;
}

int perform(const fetch::Request& request)
{
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        return send(fetch::FrameKind::Failed, "cannot start a request") ? ANSWERED : STDOUT_CLOSED;
    CURL* h = handle.get();
    const bool get = request.method == fetch::Method::Get;
    Transfer transfer;
    transfer.handle = h;
    transfer.forwardBody = get;
    transfer.maxBytes = request.maxBytes;
    char reason[CURL_ERROR_SIZE] = {};

    curl_slist* list = nullptr;
    if (get) {
        list = curl_slist_append(list, ("Accept: " + request.accept).c_str());
    } else {
        list = curl_slist_append(list, "Content-Type: application/json");
        list = curl_slist_append(list, "Accept: application/json");
        // No "Expect: 100-continue" for larger batches: it costs a round trip, or a second with a
        // server that does not answer it.
        list = curl_slist_append(list, "Expect:");
    }
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    if (get) {
        // Updates: https only, and redirects to https only.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    } else {
        // Usage events: plain http only reaches the tests' local servers, which the program's
        // check of the analytics host lets through; no redirects.
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.extraCaFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.extraCaFile.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    if (request.timeout.count() > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // curl refuses an answer whose Content-Length is over the limit before its body; the count in
    // receive() stops one that says nothing of its length, or says too little.
    if (request.maxBytes > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    // No limit for a transfer that makes progress, but a connection that sends (next to) nothing
    // for a minute is given up: less than a byte a second over 60 seconds.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, reason);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);

    const CURLcode result = curl_easy_perform(h);
    if (transfer.stdoutClosed || result == CURLE_ABORTED_BY_CALLBACK)
        return STDOUT_CLOSED;
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        const std::string why =
            fetch::tooLargeMessage(request.maxBytes, transfer.tooLarge ? std::nullopt : transfer.announced);
        return send(fetch::FrameKind::Failed, why) ? ANSWERED : STDOUT_CLOSED;
    }
    if (result != CURLE_OK)
        return send(fetch::FrameKind::Failed, *reason ? reason : curl_easy_strerror(result)) ? ANSWERED : STDOUT_CLOSED;
    return sendHead(transfer) && sendProgress(transfer, true) && send(fetch::FrameKind::Done, {}) ? ANSWERED
                                                                                                  : STDOUT_CLOSED;
}

}  // namespace

int main(int argc, char* argv[])
{
    pid_t parent = 0;
    const std::string_view argument = argc == 2 ? argv[1] : "";
    const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), parent);
    if (argc != 2 || error != std::errc() || end != argument.data() + argument.size() || parent <= 1) {
        std::fputs("budtick-fetch: Budtick starts this helper for its https requests; it is not run by hand\n", stderr);
        return BAD_START;
    }
    // Never outlive the program: killed when it ends. It may have ended before this line, and
    // then the signal never comes, so check that it is still our parent.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        return BAD_START;
    // A closed stdout shows as EPIPE on the next write, which ends the transfer.
    std::signal(SIGPIPE, SIG_IGN);

    const budtick::core::Result<fetch::Request> request = fetch::readRequest(STDIN_FILENO);
    if (!request) {
        (void)send(fetch::FrameKind::Failed, "the request helper cannot read its request: " + request.error().message);
        return BAD_REQUEST;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int status = perform(*request);
    curl_global_cleanup();
    return status;
}
