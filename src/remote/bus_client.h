#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "command_line.h"
#include "core/result.h"
#include "core/timer_report.h"

namespace budtick::remote {

// The command line's side of the bus interface: calls to the copy that owns `busName` on the
// user's session bus, its properties as a report, and their changes.
class BusClient final : public QObject {
    Q_OBJECT

public:
    BusClient(QDBusConnection connection, QString busName, QObject* parent = nullptr);

    // Whether a copy owns the name now.
    [[nodiscard]] bool running() const;
    core::Result<void> call(const BusCall& call);
    [[nodiscard]] core::Result<core::TimerReport> report();

    // Hands `print` the report now and again after each change the running copy announces,
    // until it goes (quits, is killed) or `print` returns false. Runs an event loop meanwhile.
    // False when the copy could not be read at all.
    bool follow(const std::function<bool(const core::TimerReport&)>& print);

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QDBusConnection m_connection;
    QString m_busName;
    QVariantMap m_properties;
    std::function<bool(const core::TimerReport&)> m_print;
    std::function<void()> m_stop;
};

}  // namespace budtick::remote
