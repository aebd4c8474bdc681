#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/result.h"
#include "permissions.h"

namespace budtick::app {

struct WindowConfig {
    std::string label;
    std::string title;
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
};

struct UpdaterSettings {
    std::string endpoint;  // https origin of the release server; empty until configured
    std::string publicKey;  // Base64 of the minisign public-key file that signs the installers
    std::string caFile;  // certificate authorities trusted besides the system's (test builds)
};

struct AnalyticsSettings {
    std::string token;  // the analytics project's public write token; empty sends nothing
    std::string host;  // origin of the ingestion host
};

// Where this build's updates come from and its usage events go: build settings, compiled apart
// from the rest so that a test build of the program can carry servers and keys of its own.
[[nodiscard]] UpdaterSettings compiledUpdaterSettings();
[[nodiscard]] AnalyticsSettings compiledAnalyticsSettings();

// Everything the shell needs that is fixed when the program is built.
struct AppConfig {
    std::string productName;
    std::string version;
    std::string identifier;
    WindowConfig mainWindow;
    GrantTable grants;
    UpdaterSettings updater;
    std::vector<std::string> embeddedFiles;  // resource paths that must resolve
};

[[nodiscard]] AppConfig buildConfiguration();

// Runs `work` on a separate thread with an 8 MiB stack and waits for it. Fails when the thread
// cannot be created or `work` throws.
[[nodiscard]] core::Result<void> runOnConfigurationThread(const std::function<void()>& work);

}  // namespace budtick::app
