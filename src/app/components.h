#pragma once

#include <string>
#include <string_view>

#include "core/commands.h"

namespace budtick::app {

// Restarts or ends the process.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    virtual void restart() = 0;
    virtual void exit(int code) = 0;
};

// Opens a URL with the system's default handler.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    [[nodiscard]] virtual bool open(const std::string& url) = 0;
};

// Checks for, downloads and installs updates.
class Updater {
public:
    virtual ~Updater() = default;
    [[nodiscard]] virtual core::CommandResult call(std::string_view operation, const nlohmann::ordered_json& args) = 0;
};

class QtProcessControl final : public ProcessControl {
public:
    void restart() override;
    void exit(int code) override;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    [[nodiscard]] bool open(const std::string& url) override;
};

// Until a release server is configured, every update call fails with a clear message.
class UnconfiguredUpdater final : public Updater {
public:
    [[nodiscard]] core::CommandResult call(std::string_view operation, const nlohmann::ordered_json& args) override;
};

}  // namespace budtick::app
