// A stand-in for budtick-fetch, built only for the tests: it reads a real request and answers as
// the request's URL asks, including the ways a broken helper answers.
//   fake:body/<status>/<bytes>/<length|nolength>  a body of patterned bytes in parts of uneven sizes,
//                                                 each followed by a progress report; it keeps no
//                                                 size limit, as a broken helper would not
//   fake:die-mid-answer                           a head and one part, then SIGKILL to itself
//   fake:exit/<status>                            no answer, that exit status
//   fake:exit-unread/<status>                     the same, without reading the request's body
//   fake:garbage                                  bytes that are no frame
//   fake:silent                                   never answers
//   fake:curl-failure                             curl's reason for a refused connection
// Started as `fake_fetch_helper --bundled-helper` it prints where the program would find its helper
// if this were the program, or why it would not.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "fake_fetch_pattern.h"
#include "fetch/fetch_process.h"
#include "fetch/frames.h"

namespace {

using namespace budtick::fetch;

std::vector<std::string> fieldsOf(const std::string& url)
{
    std::vector<std::string> fields;
    std::size_t start = url.find(':') + 1;
    for (std::size_t slash; (slash = url.find('/', start)) != std::string::npos; start = slash + 1)
        fields.push_back(url.substr(start, slash - start));
    fields.push_back(url.substr(start));
    return fields;
}

void send(FrameKind kind, const std::string& payload)
{
    if (!writeFrame(STDOUT_FILENO, kind, payload))
        std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && std::string(argv[1]) == "--bundled-helper") {
        const budtick::core::Result<std::filesystem::path> helper = bundledHelper();
        std::fputs((helper ? helper->string() : helper.error().message).c_str(), stdout);
        return 0;
    }
    // The method and the URL come first: a mode may end before reading the rest.
    std::string url;
    for (int field = 0; field < 2; ++field) {
        const budtick::core::Result<std::optional<Frame>> frame = readFrame(STDIN_FILENO);
        if (!frame || !*frame)
            return 3;
        if ((*frame)->kind == FrameKind::Url)
            url = (*frame)->payload;
    }
    const std::vector<std::string> fields = fieldsOf(url);
    const std::string& mode = fields[0];
    if (mode == "exit-unread" && fields.size() == 2)
        return std::stoi(fields[1]);
    if (!readRequest(STDIN_FILENO))
        return 3;
    if (mode == "body" && fields.size() == 4) {
        const std::size_t size = std::stoul(fields[2]);
        const Head head{std::stol(fields[1]),
                        fields[3] == "length" ? std::optional<std::uint64_t>(size) : std::nullopt};
        send(FrameKind::Head, encodeHead(head));
        const std::string body = budtick::testing::fetchPattern(size);
        for (std::size_t at = 0, step = 0; at < body.size(); ++step) {
            const std::size_t part =
                budtick::testing::FETCH_PART_SIZES[step % std::size(budtick::testing::FETCH_PART_SIZES)];
            send(FrameKind::Part, body.substr(at, part));
            at = std::min(at + part, body.size());
            send(FrameKind::Progress, encodeProgress({at, head.contentLength}));
        }
        send(FrameKind::Done, {});
        return 0;
    }
    if (mode == "die-mid-answer") {
        send(FrameKind::Head, encodeHead({200, 1000}));
        send(FrameKind::Part, std::string(10, 'x'));
        std::raise(SIGKILL);
    }
    if (mode == "exit" && fields.size() == 2)
        return std::stoi(fields[1]);
    if (mode == "garbage") {
        const std::string junk = "<html>not a frame</html>";
        return writeAll(STDOUT_FILENO, junk) ? 0 : 1;
    }
    if (mode == "silent") {
        for (;;)
            ::pause();
    }
    if (mode == "curl-failure") {
        send(FrameKind::Failed, "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server");
        return 0;
    }
    std::fprintf(stderr, "fake_fetch_helper: no such mode: %s\n", url.c_str());
    return 4;
}
