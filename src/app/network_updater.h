#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "app/app_config.h"
#include "app/components.h"
#include "updater/http_client.h"
#include "updater/installer.h"
#include "updater/manifest.h"

namespace budtick::fetch {
class Cancellation;
}

namespace budtick::app {

// What the updater needs to know about the running copy.
struct UpdaterEnvironment {
    std::string version;  // "0.3.2"
    std::string os;  // "linux", "windows"
    std::string arch;  // "x86_64"
    std::string bundleType = "unknown";  // the kind of installer that installed this copy
    std::vector<std::string> programArguments;  // handed on to the installer
    std::string appImage;  // the AppImage file this copy runs from ($APPIMAGE), empty otherwise
    std::string temporaryFolder;  // where downloaded installers are written
    std::string extraCaFile;  // certificate authorities trusted besides the system's (test builds)
    std::filesystem::path fetchHelper;  // the request helper to run; empty: the program's own
};

// Starts an installer; a recording one stands in for it in tests.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    [[nodiscard]] virtual bool start(const updater::Command& command) = 0;
};

class DetachedLauncher final : public InstallerLauncher {
public:
    [[nodiscard]] bool start(const updater::Command& command) override;
};

// The updater: asks the release server, downloads the installer, checks its signature against
// the compiled-in key and installs it. Requests and file work run on the global thread pool;
// answers and progress come back through the event loop, in the order they happened.
class NetworkUpdater final : public QObject, public Updater {
    Q_OBJECT

public:
    NetworkUpdater(UpdaterSettings settings, UpdaterEnvironment environment, ProcessControl& process,
                   InstallerLauncher& launcher, QObject* parent = nullptr);
    ~NetworkUpdater() override;

    void call(std::string_view operation, const nlohmann::ordered_json& args, core::Commands::Reply reply,
              core::Commands::Progress progress) override;

    static constexpr std::string_view USER_AGENT_NAME = "budtick-updater";
    // The path under the release server's origin.
    static constexpr std::string_view ENDPOINT_PATH = "/api/releases/latest/{{target}}/{{arch}}/{{current_version}}";

private:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
    struct Pending {
        updater::UpdateRecord record;
        Bytes verified;  // a checked download
    };

    void check(core::Commands::Reply reply);
    void download(std::int64_t handle, core::Commands::Progress progress,
                  std::function<void(core::Result<Bytes>)> done);
    void install(Bytes bytes, core::Commands::Reply reply);
    // A GET as the updater makes it: our User-Agent, and the authorities this build trusts.
    [[nodiscard]] updater::HttpRequest request(std::string url, std::string accept) const;

    UpdaterSettings m_settings;
    UpdaterEnvironment m_environment;
    ProcessControl& m_process;
    InstallerLauncher& m_launcher;
    std::map<std::int64_t, Pending> m_pending;
    std::int64_t m_nextHandle = 1;
    // Given up at quit, so that a server that keeps a request waiting cannot keep the program.
    std::shared_ptr<fetch::Cancellation> m_cancellation;
};

// The update record as the views see it: handle, currentVersion, version, date, body, manifest.
[[nodiscard]] nlohmann::ordered_json updateRecordJson(std::int64_t handle, const updater::UpdateRecord& record);

}  // namespace budtick::app
