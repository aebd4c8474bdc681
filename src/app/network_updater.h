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
#include "updater/download.h"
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
    // Not an AppImage, and installed by the system's package manager (updater::installedByPackage).
    bool installedByPackage = false;
    std::string temporaryFolder;  // where downloaded installers are written (Windows)
    std::string extraCaFile;  // certificate authorities trusted besides the system's (test builds)
    std::filesystem::path fetchHelper;  // the request helper to run; empty: the program's own
    // The most the manifest and the installer may hold; a longer answer fails as it arrives.
    std::uint64_t maxManifestBytes = updater::MAX_MANIFEST_BYTES;
    std::uint64_t maxDownloadBytes = updater::MAX_DOWNLOAD_BYTES;
};

// How a copy is brought up to date, as the update record names it ("install"): it downloads and
// installs the update itself ("self": on Windows, or running from an AppImage), or the views
// only say how ("package-manager", "by-hand") and nothing is downloaded.
[[nodiscard]] std::string_view installRoute(const UpdaterEnvironment& environment);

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

// The updater: asks the release server, downloads the installer into a private file as it
// arrives, checks its signature against the compiled-in key and installs it. Requests and file
// work run on threads of their own; answers and progress come back through the event loop, in
// the order they happened. A copy that cannot replace itself downloads nothing.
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
    // A checked download in its private file, removed with the last holder unless installed.
    using Download = std::shared_ptr<updater::VerifiedDownload>;
    struct Pending {
        updater::UpdateRecord record;
        Download verified;
    };

    void check(core::Commands::Reply reply);
    void download(std::int64_t handle, core::Commands::Progress progress,
                  std::function<void(core::Result<Download>)> done);
    void install(Download download, core::Commands::Reply reply);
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

// The update record as the views see it: handle, currentVersion, version, date, body, manifest,
// and how this copy installs it (`installRoute`).
[[nodiscard]] nlohmann::ordered_json updateRecordJson(std::int64_t handle, const updater::UpdateRecord& record,
                                                      std::string_view install);

}  // namespace budtick::app
