#pragma once

#include <optional>
#include <string>

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "core/signal.h"

namespace budtick::core {
struct Stores;
}

namespace budtick::app {

// Tells the desktop when a session comes to its end, through the freedesktop notification
// service: one notification per end, each replacing the one before, never taking the focus.
// Silent while the user has turned notifications off; muting silences the alarm only. Without a
// notification service the program goes on as before, with one line in the log.
class SessionNotifications final : public QObject {
    Q_OBJECT

public:
    static const QString FOCUS_DONE;
    static const QString BREAK_OVER;
    static const QString PLAN_COMPLETE;

    // On `bus`, or on the session bus, reached at the first notification so that starting the
    // program does not wait for it.
    explicit SessionNotifications(core::Stores& stores, std::optional<QDBusConnection> bus = std::nullopt,
                                  QObject* parent = nullptr);
    ~SessionNotifications() override;

private:
    void timerChanged();
    // Once the completion sequence has run: which session ended, and what comes now.
    void announce();
    void send(const QString& summary);

    core::Stores& m_stores;
    std::optional<QDBusConnection> m_bus;
    uint m_shownId = 0;  // the last notification, which the next one replaces
    std::optional<std::string> m_endedType;  // from a completion until it is announced
    bool m_reportedFailure = false;
    core::Signal<>::ScopedConnection m_timerChanged;
};

}  // namespace budtick::app
