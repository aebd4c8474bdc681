#pragma once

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
// record that describes it. It asks once per load of the views; a failed check is only logged.
// The navigation rail, the settings banner and the toast read it.
class UpdateChecker final : public QObject {
    Q_OBJECT

public:
    enum class Status { Idle, Available, None, Error };

    UpdateChecker(core::Commands& commands, std::string windowLabel, QObject* parent = nullptr);

    // The toast area of the window, for the "Update available" toast.
    void setToasts(kit::ToastArea* toasts) { m_toasts = toasts; }

    // Asks the version and checks for an update; only the first call does anything.
    void start();

    [[nodiscard]] const QString& version() const { return m_version; }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] bool updateAvailable() const { return m_status == Status::Available; }
    // The update record of the last successful check: handle, currentVersion, version, date,
    // body and manifest.
    [[nodiscard]] const std::optional<nlohmann::ordered_json>& updateInfo() const { return m_updateInfo; }

    void checkForUpdates();
    // Downloads, verifies and installs the update, then restarts; progress goes to the log.
    // Nothing happens without a record. Each call starts a download of its own.
    void downloadUpdate(const std::optional<nlohmann::ordered_json>& record);

    static constexpr int TOAST_LIFETIME_MS = 3000;

Q_SIGNALS:
    void changed();

private:
    void setStatus(Status status);

    core::Commands& m_commands;
    std::string m_label;
    kit::ToastArea* m_toasts = nullptr;
    bool m_started = false;
    QString m_version;
    Status m_status = Status::Idle;
    std::optional<nlohmann::ordered_json> m_updateInfo;
};

[[nodiscard]] const char* toString(UpdateChecker::Status status);

}  // namespace budtick::views
