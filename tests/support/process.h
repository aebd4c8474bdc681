#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace budtick::testing {

// A child process for end-to-end tests; killed when the object goes away.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv,
                 const std::vector<std::string>& unsetEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return m_pid; }
    // The exit code, or nothing if it is still running after `timeout` (or died by a signal: -signal).
    [[nodiscard]] std::optional<int> wait(std::chrono::milliseconds timeout);
    [[nodiscard]] std::string readStderr();

private:
    pid_t m_pid = -1;
    int m_stderr = -1;
    std::optional<int> m_status;
};

// An X server of its own (Xvfb) on a free display number.
class VirtualDisplay {
public:
    VirtualDisplay();
    [[nodiscard]] const std::string& name() const { return m_name; }
    [[nodiscard]] bool ok() const { return !m_name.empty(); }

private:
    std::unique_ptr<ChildProcess> m_server;
    std::string m_name;
};

}  // namespace budtick::testing
