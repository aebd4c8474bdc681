#include "fetch_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/bundled_files.h"

extern char** environ;

namespace budtick::fetch {
namespace {

// A request with a time limit gets this much longer before the helper is given up on: curl
// keeps the limit itself, the margin covers the helper's start and its TLS set-up.
constexpr std::chrono::seconds HELPER_GRACE{2};

class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { close(); }
    Fd(Fd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd& operator=(Fd&& other) noexcept
    {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

std::string systemError(const std::string& what, int error) { return what + ": " + std::strerror(error); }

struct Pipe {
    Fd read;
    Fd write;
};

// Both ends close on exec, and lie above 0, 1 and 2: a program started without a stdin would
// otherwise get an end there, and the child's dup2 onto it would keep the close-on-exec flag.
core::Result<Pipe> makePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return core::Error{systemError("cannot make a pipe for the request helper", errno)};
    Pipe pipe{Fd(ends[0]), Fd(ends[1])};
    for (Fd* end : {&pipe.read, &pipe.write}) {
        if (end->get() > 2)
            continue;
        const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, 3);
        if (moved < 0)
            return core::Error{systemError("cannot make a pipe for the request helper", errno)};
        *end = Fd(moved);
    }
    return pipe;
}

}  // namespace

// The running helper: killed and reaped when the request is given up before it ended. A
// cancellation may kill it from another thread until it is reaped, never after.
class Child {
public:
    Child(pid_t pid, Cancellation* cancellation)
        : m_pid(pid)
        , m_cancellation(cancellation && cancellation->attach(pid) ? cancellation : nullptr)
    {
        if (cancellation && !m_cancellation)
            kill();
    }
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            (void)wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void kill() const { ::kill(m_pid, SIGKILL); }
    // The wait status; no zombie is left behind.
    int wait()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (m_cancellation)
            m_cancellation->detach();
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid;
    Cancellation* m_cancellation;
};

namespace {

struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// posix_spawn, not fork: safe in a program with many threads, and it reports a helper that
// cannot be executed (missing, not executable) as its own error. The helper gets the request
// pipe as stdin, the answer pipe as stdout, the program's stderr and nothing else; its one
// argument is our pid, which it checks to be sure it dies with us.
core::Result<pid_t> spawn(const std::filesystem::path& helper, int stdinFd, int stdoutFd)
{
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, stdoutFd, STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors some library opened without close-on-exec stay behind too.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
#endif
    // A clean signal state: the calling thread may block signals, and SIGPIPE may be ignored.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = helper.string();
    std::string parent = std::to_string(::getpid());
    char* arguments[] = {program.data(), parent.data(), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, arguments, environ);
    if (error != 0)
        return core::Error{systemError("cannot start the request helper " + program, error)};
    return pid;
}

// Writing to a helper that has already ended raises SIGPIPE, which would end the program. It is
// held back on this thread only, while the request is written, and taken back if the write
// raised it: the program's own handling of SIGPIPE stays as it is.
core::Result<void> sendRequest(int fd, const Request& request, const Deadline& deadline)
{
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    const core::Result<void> sent = writeRequest(fd, request, deadline);
    if (!sent && !pendingBefore) {
        const timespec now{};
        while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return sent;
}

std::string describeEnd(const std::string& helper, int status)
{
    const std::string prefix = "the request helper " + helper + " ";
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return prefix + "was killed by signal " + std::to_string(signal) + " (" + strsignal(signal)
            + ") before it answered";
    }
    return prefix + "ended with exit status " + std::to_string(WEXITSTATUS(status)) + " before it answered";
}

}  // namespace

core::Result<std::filesystem::path> bundledHelper()
{
    const core::Result<std::vector<std::filesystem::path>> candidates =
        core::bundledFileCandidates(HELPER_NAME, BUDTICK_FETCH_INSTALL_DIR);
    if (!candidates)
        return candidates.error();
    for (const std::filesystem::path& candidate : *candidates) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return core::Error{"the request helper is missing: neither " + (*candidates)[0].string() + " nor "
                       + (*candidates)[1].string() + " can be run"};
}

void Cancellation::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

bool Cancellation::cancelled() const
{
    const std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool Cancellation::attach(int pid)
{
    const std::lock_guard lock(m_mutex);
    if (m_cancelled)
        return false;
    m_pid = pid;
    return true;
}

void Cancellation::detach()
{
    const std::lock_guard lock(m_mutex);
    m_pid = 0;
}

core::Result<long> fetch(const std::filesystem::path& helper, const Request& request, const AnswerEvents& events,
                         Cancellation* cancellation)
{
    if (cancellation && cancellation->cancelled())
        return core::Error{"the request was given up"};
    std::filesystem::path program = helper;
    if (program.empty()) {
        core::Result<std::filesystem::path> bundled = bundledHelper();
        if (!bundled)
            return bundled.error();
        program = std::move(*bundled);
    }
    core::Result<Pipe> requestPipe = makePipe();
    if (!requestPipe)
        return requestPipe.error();
    core::Result<Pipe> answerPipe = makePipe();
    if (!answerPipe)
        return answerPipe.error();
    const core::Result<pid_t> pid = spawn(program, requestPipe->read.get(), answerPipe->write.get());
    if (!pid)
        return pid.error();
    Child child(*pid, cancellation);
    // Only the helper holds these ends now: its end of the stream shows as ours ending.
    requestPipe->read.close();
    answerPipe->write.close();

    const Deadline deadline = request.timeout.count() > 0
        ? Deadline(std::chrono::steady_clock::now() + request.timeout + HELPER_GRACE)
        : std::nullopt;
    // A failed write means the helper ended early; what it said, or how it ended, tells why.
    (void)sendRequest(requestPipe->write.get(), request, deadline);
    requestPipe->write.close();

    const Answer answer = readAnswer(answerPipe->read.get(), deadline, events, request.maxBytes);
    switch (answer.end) {
    case AnswerEnd::Status:
        child.wait();
        return answer.status;
    case AnswerEnd::Failed:
        child.wait();
        return core::Error{answer.message};
    case AnswerEnd::Malformed:
        child.kill();
        child.wait();
        return core::Error{"the request helper's answer cannot be read: " + answer.message};
    case AnswerEnd::Unreadable: {
        child.kill();
        const bool late = deadline && std::chrono::steady_clock::now() >= *deadline;
        child.wait();
        if (cancellation && cancellation->cancelled())
            return core::Error{"the request was given up"};
        if (late)
            return core::Error{"the request helper gave no answer within the request's time limit of "
                               + std::to_string(request.timeout.count()) + " ms"};
        return core::Error{"the request helper's answer cannot be read: " + answer.message};
    }
    case AnswerEnd::Closed:
        break;
    }
    const int end = child.wait();
    if (cancellation && cancellation->cancelled())
        return core::Error{"the request was given up"};
    return core::Error{describeEnd(program.string(), end)};
}

Answer readAnswer(int fd, const Deadline& deadline, const AnswerEvents& events, std::uint64_t maxBytes)
{
    std::optional<long> status;  // from the head
    std::uint64_t received = 0;  // the body's bytes so far
    for (;;) {
        core::Result<std::optional<Frame>> frame = readFrame(fd, deadline);
        if (!frame)
            return {AnswerEnd::Unreadable, 0, frame.error().message};
        if (!*frame)
            return {AnswerEnd::Closed, 0, {}};
        const Frame& got = **frame;
        switch (got.kind) {
        case FrameKind::Head: {
            if (status)
                return {AnswerEnd::Malformed, 0, "a second head"};
            const core::Result<Head> head = decodeHead(got.payload);
            if (!head)
                return {AnswerEnd::Malformed, 0, head.error().message};
            status = head->status;
            if (events.head)
                events.head(*head);
            break;
        }
        case FrameKind::Part:
            if (!status)
                return {AnswerEnd::Malformed, 0, "a part before the head"};
            // The helper keeps the limit; this holds even one that does not.
            received += got.payload.size();
            if (maxBytes > 0 && received > maxBytes)
                return {AnswerEnd::Malformed, 0,
                        "it holds more than the limit of " + std::to_string(maxBytes) + " bytes"};
            if (events.part)
                events.part(got.payload);
            break;
        case FrameKind::Progress: {
            if (!status)
                return {AnswerEnd::Malformed, 0, "progress before the head"};
            const core::Result<Progress> progress = decodeProgress(got.payload);
            if (!progress)
                return {AnswerEnd::Malformed, 0, progress.error().message};
            if (events.progress)
                events.progress(*progress);
            break;
        }
        case FrameKind::Done:
            if (!status)
                return {AnswerEnd::Malformed, 0, "the end before the head"};
            return {AnswerEnd::Status, *status, {}};
        case FrameKind::Failed:
            return {AnswerEnd::Failed, 0, got.payload};
        default:
            return {AnswerEnd::Malformed, 0, "a request's frame in the answer"};
        }
    }
}

}  // namespace budtick::fetch
