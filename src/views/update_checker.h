#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "core/commands.h"

namespace budtick::kit {
class ToastArea;
}

namespace budtick::views {

// The main window's side of updates: the running version, whether a newer one exists and the
// record that describes it, how this copy is updated, and the download while it runs. It asks
// once per load of the views; a failed check is only logged. The navigation rail, the settings
// banner and the toast read it.
class UpdateChecker final : public QObject {
    Q_OBJECT

public:
    enum class Status { Idle, Available, None, Error };
    // How this copy takes an update (the record's "install"): it downloads and installs it itself,
    // or the user updates it through the system's package manager, or by installing it by hand.
    enum class Route { Self, PackageManager, ByHand };

    // One download at a time: while it runs, further requests are ignored.
    struct Download {
        enum class State { Idle, Running, Failed };
        State state = State::Idle;
        std::uint64_t received = 0;
        std::optional<std::uint64_t> total;  // the Content-Length, when the server gave one

        bool operator==(const Download&) const = default;
    };

    UpdateChecker(core::Commands& commands, std::string windowLabel, QObject* parent = nullptr);

    // The toast area of the window, for the "Update available" toast.
    void setToasts(kit::ToastArea* toasts) { m_toasts = toasts; }
    // Shows the page that says how to update (the settings page with its banner): the toast's
    // action for a copy that cannot update itself.
    void setShowHowToUpdate(std::function<void()> show) { m_showHowToUpdate = std::move(show); }

    // Asks the version and checks for an update; only the first call does anything.
    void start();

    [[nodiscard]] const QString& version() const { return m_version; }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] bool updateAvailable() const { return m_status == Status::Available; }
    // The update record of the last successful check: handle, currentVersion, version, date,
    // body and manifest.
    [[nodiscard]] const std::optional<nlohmann::ordered_json>& updateInfo() const { return m_updateInfo; }

    // How this copy takes the update found; Self until one is found.
    [[nodiscard]] Route route() const { return routeOf(m_updateInfo); }
    [[nodiscard]] const Download& download() const { return m_download; }

    void checkForUpdates();
    // Downloads, verifies and installs the update, then restarts; its progress goes to the log
    // and to `download()`. Nothing happens without a record, for a copy that cannot update
    // itself, or while a download runs.
    void downloadUpdate(const std::optional<nlohmann::ordered_json>& record);

    // The record's route; a record that names none is installed by the program itself.
    [[nodiscard]] static Route routeOf(const std::optional<nlohmann::ordered_json>& record);
    // What a copy that cannot update itself tells the user; empty for Self.
    [[nodiscard]] static QString howToUpdate(Route route);

    static constexpr int TOAST_LIFETIME_MS = 3000;

Q_SIGNALS:
    void changed();
    // The download started, moved on or failed.
    void downloadChanged();

private:
    void setStatus(Status status);
    void setDownload(Download download);

    core::Commands& m_commands;
    std::string m_label;
    kit::ToastArea* m_toasts = nullptr;
    std::function<void()> m_showHowToUpdate;
    bool m_started = false;
    QString m_version;
    Status m_status = Status::Idle;
    std::optional<nlohmann::ordered_json> m_updateInfo;
    int m_toast = 0;  // the "Update available" toast, while it lasts
    Download m_download;
};

[[nodiscard]] const char* toString(UpdateChecker::Status status);

}  // namespace budtick::views
