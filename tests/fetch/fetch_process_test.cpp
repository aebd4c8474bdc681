/*
 * Runs real helper processes through `fetch` and checks what the caller gets back: an answer, or
 * an error with a known message, and no child process left over. Most of the fetches go to the
 * fake helper, whose URL picks its behaviour; the test of a dying program starts the real helper
 * against a silent loopback server. The progress pace is driven alone with made-up clock values,
 * and the last test copies the fake helper into scratch trees to see which helper path it reports.
 * `noChildLeft` looks at the whole test process, so it holds only while nothing else here has a
 * child.
 */
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fetch/fetch_process.h"

namespace budtick::fetch {
namespace {

// True when this process has no child left, running or unreaped.
bool noChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Without a timeout the request carries zero, so a test that asks for `fake:silent` that way has
// to end the wait itself, as the cancellation test does.
Request fakeRequest(std::string url, std::chrono::milliseconds timeout = {})
{
    Request request;
    request.url = std::move(url);
    request.timeout = timeout;
    return request;
}

TEST(fetch_process_test, a_helper_that_fails_is_a_clear_error_and_leaves_no_child)
{
    const std::filesystem::path notExecutable = std::filesystem::path(::testing::TempDir()) / "budtick-fetch-plain";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    // Replaces the whole mode, so no execute bit remains. Even root is refused such a file, and
    // the start fails with "Permission denied" rather than "No such file".
    std::filesystem::permissions(notExecutable,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string fake = BUDTICK_FAKE_FETCH_HELPER;
    struct Case {
        std::filesystem::path helper;
        Request request;
        std::string error;
    };
    // In the die-mid-answer case a head with status 200 and ten bytes have already come, yet the
    // result is an error: an answer counts only once it is finished. The garbage case names kind
    // 60 because the junk starts with '<', whose byte value is 60. The silent case must quote the
    // request's own 1 ms, not the longer time really waited.
    const Case cases[] = {
        {"/nonexistent/budtick-fetch", fakeRequest("fake:exit/0"),
         "cannot start the request helper /nonexistent/budtick-fetch: No such file or directory"},
        {notExecutable, fakeRequest("fake:exit/0"),
         "cannot start the request helper " + notExecutable.string() + ": Permission denied"},
        {fake, fakeRequest("fake:die-mid-answer"),
         "the request helper " + fake + " was killed by signal 9 (Killed) before it answered"},
        {fake, fakeRequest("fake:exit/3"),
         "the request helper " + fake + " ended with exit status 3 before it answered"},
        {fake, fakeRequest("fake:garbage"), "the request helper's answer cannot be read: a frame of unknown kind 60"},
        // A helper that hangs is given up on after the request's own limit and a margin.
        {fake, fakeRequest("fake:silent", std::chrono::milliseconds(1)),
         "the request helper gave no answer within the request's time limit of 1 ms"},
        // curl's reason comes through as curl gave it.
        {fake, fakeRequest("fake:curl-failure"),
         "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server"},
    };
    for (const Case& c : cases) {
        const core::Result<long> answer = fetch(c.helper, c.request);
        ASSERT_FALSE(answer) << c.request.url << " answered " << *answer;
        EXPECT_EQ(answer.error().message, c.error) << c.request.url;
        // Checked after each case, so a child left behind is blamed on the case that left it.
        EXPECT_TRUE(noChildLeft()) << c.request.url;
    }
}

TEST(fetch_process_test, a_cancelled_fetch_ends_its_helper_at_once_and_later_ones_do_not_start)
{
    Cancellation cancellation;
    // Written by the waiting thread and read here only after the join, which is what makes it fit
    // to share without a lock.
    std::optional<core::Result<long>> answer;
    std::thread waiting(
        [&] { answer = fetch(BUDTICK_FAKE_FETCH_HELPER, fakeRequest("fake:silent"), {}, &cancellation); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the helper is running, silent
    cancellation.cancel();
    waiting.join();
    // The outer optional says that `fetch` returned at all, the inner result that it returned an
    // error.
    ASSERT_TRUE(answer && !*answer);
    EXPECT_EQ(answer->error().message, "the request was given up");
    EXPECT_TRUE(noChildLeft());

    // The same cancellation is still in force. A helper that was started would end at once and be
    // reported by its exit status, so this message shows that the cancellation was what decided.
    const core::Result<long> later = fetch(BUDTICK_FAKE_FETCH_HELPER, fakeRequest("fake:exit/0"), {}, &cancellation);
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().message, "the request was given up");
}

TEST(fetch_process_test, the_program_is_not_stopped_by_a_helper_that_ends_before_reading)
{
    // A request larger than a pipe holds, to a helper that exits without reading it: the write
    // fails with EPIPE, and SIGPIPE, whose default would end this process, is not left pending.
    Request request = fakeRequest("fake:exit-unread/5");
    // 4 MiB, far above the usual 64 KiB of a Linux pipe, so the write cannot finish before the
    // helper has gone.
    request.body.assign(4 * 1024 * 1024, 'x');
    const core::Result<long> answer = fetch(BUDTICK_FAKE_FETCH_HELPER, request);
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().message.find("exit status 5"), std::string::npos) << answer.error().message;
    sigset_t pending;
    // Only a blocked signal can be pending. An unblocked SIGPIPE would have ended the process
    // before this line, so the two ways of getting it wrong are both noticed.
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(fetch_process_test, the_program_holds_an_answer_to_its_size_limit_whatever_the_helper_sends)
{
    // The fake helper keeps no limit: what stops it here is the program's own count.
    struct Case {
        // Zero means no limit: the first case below expects 300,000 bytes to pass under it.
        std::uint64_t maxBytes;
        std::size_t size;
        bool fits;
    };
    // No limit, a limit met exactly, and a limit passed. In the last case the fake's parts add up
    // to 1, 16385, 16392, 86392 and 90485 bytes, and the sixth, of 65536, brings 156021, so the
    // limit is crossed in the middle of the answer.
    for (const Case& c : {Case{0, 300'000, true}, Case{300'000, 300'000, true}, Case{100'000, 300'000, false}}) {
        const std::string name = std::to_string(c.maxBytes) + "/" + std::to_string(c.size);
        // With "nolength" the head announces no size, so an answer that is too large can be
        // recognised only by counting its parts.
        Request request = fakeRequest("fake:body/200/" + std::to_string(c.size) + "/nolength");
        request.maxBytes = c.maxBytes;
        std::uint64_t parts = 0;
        std::vector<std::uint64_t> reported;
        bool aheadOfParts = false;
        AnswerEvents events;
        events.part = [&parts](std::string_view part) { parts += part.size(); };
        events.progress = [&](const Progress& progress) {
            // Once true it stays true, so one early report among many is enough to fail the case.
            // A report equal to the bytes handed on is fine, since the fake sends each report
            // after its part.
            aheadOfParts = aheadOfParts || progress.received > parts;
            reported.push_back(progress.received);
        };
        const core::Result<long> answer = fetch(BUDTICK_FAKE_FETCH_HELPER, request, events);
        EXPECT_TRUE(noChildLeft()) << name;
        EXPECT_FALSE(aheadOfParts) << name << ": progress counted parts that had not come";
        if (c.fits) {
            ASSERT_TRUE(answer) << name << ": " << answer.error().message;
            EXPECT_EQ(parts, c.size) << name;
            ASSERT_FALSE(reported.empty()) << name;
            EXPECT_EQ(reported.back(), c.size) << name;
            continue;
        }
        ASSERT_FALSE(answer) << name;
        EXPECT_EQ(answer.error().message,
                  "the request helper's answer cannot be read: it holds more than the limit of "
                  "100000 bytes");
        // Parts that came before the limit was crossed may have been handed on already, so the
        // caller can hold some bytes of an answer that ends as an error.
        EXPECT_LE(parts, c.maxBytes) << name << ": parts past the limit were handed on";
    }
}

TEST(fetch_process_test, progress_is_due_at_once_then_at_most_every_interval)
{
    using std::chrono::milliseconds;
    ProgressPace pace;
    // The clock's zero point. A pace that took zero as the time of its last report would find no
    // interval gone by and miss the report due at 0 ms.
    const std::chrono::steady_clock::time_point start{};
    std::vector<long> due;
    // A part every millisecond for a second, then one after a silence.
    for (int ms = 0; ms < 1000; ++ms) {
        if (pace.due(start + milliseconds(ms)))
            due.push_back(ms);
    }
    if (pace.due(start + milliseconds(5000)))
        due.push_back(5000);
    // A report starts the next interval, so 999 ms, only 99 after the last one, is not due. The
    // silence up to 5000 ms brings one report, not one for each interval missed.
    EXPECT_EQ(due, (std::vector<long>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 5000}));
}

// The helper's pid, once `parent` has started it.
pid_t helperOf(pid_t parent)
{
    // Up to 1000 tries with 10 ms between them, so about ten seconds before giving up with -1.
    for (int tries = 0; tries < 1000; ++tries) {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string pid, name, state;
            pid_t parentPid = 0;
            // The file begins with pid, name in brackets, state and parent pid, split here at
            // spaces, which works because the wanted name has none. A forked child bears its
            // parent's name until it executes the helper, so matching the name also waits for
            // that. Entries that are no process fail to read and are passed over.
            if (stat >> pid >> name >> state >> parentPid && parentPid == parent && name == "(budtick-fetch)")
                return std::stoi(pid);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Gone, or a zombie that nobody reaps (as under a container's init): either way it runs no more.
bool hasEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field, name, state;
    return !(stat >> field >> name >> state) || state == "Z" || state == "X";
}

TEST(fetch_process_test, the_helper_dies_with_the_program)
{
    // A server that takes connections into its backlog and never says a word: the https request
    // hangs in its handshake, and a GET has no time limit.
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the kernel picks a free one at `bind`, and `getsockname` below reads
    // it back for the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);

    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        Request request;
        request.url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
        (void)fetch(BUDTICK_FETCH_HELPER, request);
        // Leaves the forked copy without running the test framework's remaining tests or exit
        // handlers a second time.
        std::_Exit(0);
    }
    // Once the helper's connection waits in the backlog, it is past its start and inside curl.
    pollfd connection{server, POLLIN, 0};
    (void)::poll(&connection, 1, 10'000);
    // Looked up while the program still lives: after its death the helper gets another parent and
    // could not be found by this one.
    const pid_t helper = helperOf(program);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // Checked only after the program is killed and reaped, because a failed ASSERT returns from
    // the test and would leave it running.
    ASSERT_GT(helper, 0) << "the helper never started";
    bool ended = false;
    for (int tries = 0; tries < 1000 && !ended; ++tries) {
        ended = hasEnded(helper);
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended) << "budtick-fetch " << helper << " outlived its program";
    if (!ended)
        ::kill(helper, SIGKILL);
    // Only now: a closed server would end the request, and the helper with it, whatever else.
    ::close(server);
}

// What `bundledHelper` answers in a program at <root>/bin/budtick.
std::string bundledHelperIn(const std::filesystem::path& root)
{
    const std::filesystem::path program = root / "bin" / "budtick";
    std::filesystem::create_directories(program.parent_path());
    // A copy and not a symbolic link, because /proc/self/exe would follow a link back to the
    // original's directory.
    std::filesystem::copy_file(BUDTICK_FAKE_FETCH_HELPER, program, std::filesystem::copy_options::overwrite_existing);
    FILE* output = ::popen((program.string() + " --bundled-helper").c_str(), "r");
    std::string text;
    char buffer[512];
    // If `popen` fails, nothing is read and the empty text fails the caller's comparison.
    for (std::size_t got; output && (got = std::fread(buffer, 1, sizeof buffer, output)) > 0;)
        text.append(buffer, got);
    if (output)
        ::pclose(output);
    return text;
}

TEST(fetch_process_test, the_helper_is_found_beside_the_program_or_where_it_is_installed)
{
    using Perms = std::filesystem::perms;
    const Perms runnable = Perms::owner_all;
    const Perms readable = Perms::owner_read | Perms::owner_write;
    struct Case {
        const char* name;
        std::optional<Perms> beside;  // <root>/bin/budtick-fetch
        std::optional<Perms> installed;  // <root>/libexec/budtick/budtick-fetch
        const char* found;  // below <root>; null: none
    };
    // The place beside the program is tried first, but a file that merely exists there is not
    // enough: in the fourth case it lacks the execute bit and the installed one is taken.
    const Case cases[] = {
        {"the build tree", runnable, std::nullopt, "bin/budtick-fetch"},
        {"installed", std::nullopt, runnable, "libexec/budtick/budtick-fetch"},
        {"both: the one beside the program", runnable, runnable, "bin/budtick-fetch"},
        {"one beside that cannot run", readable, runnable, "libexec/budtick/budtick-fetch"},
        {"none", std::nullopt, std::nullopt, nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::filesystem::path root =
            std::filesystem::path(::testing::TempDir()) / ("bundled-helper-" + std::to_string(index++));
        // Clears what an interrupted run may have left, such as a helper where this case wants
        // none.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        // `canonical` needs an existing path, so the directory is created first. The answers are
        // compared as text, and a link in the temporary path would make them differ.
        root = std::filesystem::canonical(root);  // as /proc/self/exe names it
        const std::pair<std::optional<Perms>, std::filesystem::path> helpers[] = {
            {c.beside, root / "bin" / "budtick-fetch"},
            {c.installed, root / "libexec" / "budtick" / "budtick-fetch"},
        };
        for (const auto& [perms, path] : helpers) {
            if (!perms)
                continue;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "#!/bin/sh\n";
            std::filesystem::permissions(path, *perms);
        }
        const std::string answer = bundledHelperIn(root);
        if (c.found)
            EXPECT_EQ(answer, (root / c.found).string()) << c.name;
        else
            EXPECT_EQ(answer,
                      "the request helper is missing: neither " + (root / "bin" / "budtick-fetch").string() + " nor "
                          + (root / "libexec" / "budtick" / "budtick-fetch").string() + " can be run")
                << c.name;
        std::filesystem::remove_all(root);
    }
}

}  // namespace
}  // namespace budtick::fetch
