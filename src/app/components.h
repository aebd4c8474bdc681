#pragma once

#include <string>
#include <string_view>
#include <utility>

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

// Checks for, downloads and installs updates. Every operation takes time: it answers through
// `reply` from the event loop, never inside the call, and sends its progress messages before.
class Updater {
public:
    virtual ~Updater() = default;
    virtual void call(std::string_view operation, const nlohmann::ordered_json& args, core::Commands::Reply reply,
                      core::Commands::Progress progress) = 0;
};

class QtProcessControl final : public ProcessControl {
public:
    // `appImage`: the AppImage this program runs from, checked (updater::runningAppImage); empty
    // for any other copy.
    explicit QtProcessControl(std::string appImage = {})
        : m_appImage(std::move(appImage))
    {
    }
    void restart() override;
    void exit(int code) override;

private:
    std::string m_appImage;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    [[nodiscard]] bool open(const std::string& url) override;
};

// Calls `reply` with `result` from the event loop.
void replyLater(core::Commands::Reply reply, core::CommandResult result);

}  // namespace budtick::app
