/*
 * Starts programs for end-to-end tests and collects what they write to stderr. A child is forked
 * with its stderr on a pipe; wait() polls for its end and keeps the status, and the destructor
 * kills and reaps a child whose end was not collected. The virtual display builds on this: it runs
 * Xvfb as such a child and learns the display number through a second pipe.
 */
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace budtick::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv,
                           const std::vector<std::string>& unsetEnv)
{
    // O_CLOEXEC closes both original ends at exec. The dup2 copy on stderr does not take over the
    // flag, so the new program keeps that one.
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(errPipe[1], STDERR_FILENO);
        // Removal comes first, so a name in both lists ends up set.
        for (const auto& name : unsetEnv)
            ::unsetenv(name.c_str());
        for (const auto& [name, value] : extraEnv)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    m_stderr = errPipe[0];
}

ChildProcess::~ChildProcess()
{
    // Once wait() has reaped the child, its pid may belong to another process and must not be
    // signalled.
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_stderr >= 0)
        ::close(m_stderr);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    if (m_status)
        return m_status;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // Exit code 3 gives 3; death by SIGKILL gives -9.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string ChildProcess::readStderr()
{
    std::string text;
    char buffer[4096];
    pollfd fd{m_stderr, POLLIN, 0};
    // Stops at end of file or after 100 ms without output, so a child that is still running cannot
    // block the caller.
    while (m_stderr >= 0 && ::poll(&fd, 1, 100) > 0) {
        const ssize_t got = ::read(m_stderr, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

VirtualDisplay::VirtualDisplay()
{
    // Made without O_CLOEXEC, because Xvfb has to inherit the write end.
    int numberPipe[2];
    if (::pipe(numberPipe) != 0)
        return;
    // -displayfd: the server picks a free display and writes its number when it is ready.
    m_server =
        std::make_unique<ChildProcess>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(numberPipe[1]),
                                                                "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                                       std::map<std::string, std::string>{});
    ::close(numberPipe[1]);
    std::string number;
    pollfd fd{numberPipe[0], POLLIN, 0};
    char c = 0;
    while (::poll(&fd, 1, 10'000) > 0 && ::read(numberPipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(numberPipe[0]);
    if (!number.empty())
        m_name = ":" + number;
}

}  // namespace budtick::testing
