#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

#include "core/signal.h"
#include "core/timer_report.h"

namespace budtick::core {
struct Stores;
}

namespace budtick::remote {

// The running copy's interface on the session bus (com.budtick.Budtick1 at /com/budtick/Budtick):
// the timer's controls, the windows, and where the plan stands. Each method does what its
// control does in the window (core::controls), so a call without an active session leaves the
// timer as it is. The properties change together, announced by one PropertiesChanged at the end
// of the event-loop turn that changed them: at most one a second while a session runs.
//
// The command line is a client of this interface; the program calls the same methods for the
// actions it was started with.
class TimerService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.budtick.Budtick1")
    Q_PROPERTY(QString Type READ type)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(uint TimeLeft READ timeLeft)
    Q_PROPERTY(uint SessionLength READ sessionLength)
    Q_PROPERTY(int SessionIndex READ sessionIndex)
    Q_PROPERTY(int SessionCount READ sessionCount)
    Q_PROPERTY(bool Muted READ muted)
    Q_PROPERTY(QString Plant READ plant)

public:
    // What the windows do, which the service asks the program for.
    struct Windows {
        std::function<void()> show;  // show, restore and raise the main window
        std::function<void()> toggleMiniTimer;
        std::function<void()> quit;  // as closing the main window
    };

    TimerService(core::Stores& stores, Windows windows, QObject* parent = nullptr);
    ~TimerService() override;

    // Offers the interface on `connection` under `busName`. False, with a warning logged, when
    // the name is taken or the object cannot be registered.
    bool publish(QDBusConnection& connection, const QString& busName);

    [[nodiscard]] const core::Stores& stores() const { return m_stores; }

    [[nodiscard]] QString type() const;
    [[nodiscard]] QString status() const;
    [[nodiscard]] uint timeLeft() const;
    [[nodiscard]] uint sessionLength() const;
    [[nodiscard]] int sessionIndex() const;
    [[nodiscard]] int sessionCount() const;
    [[nodiscard]] bool muted() const;
    [[nodiscard]] QString plant() const;

public Q_SLOTS:
    void Toggle();
    void Start();
    void Pause();
    void Skip();
    void Restart();
    void SetMuted(bool muted);
    void Show();
    void ToggleMiniTimer();
    void Quit();

private:
    void scheduleAnnouncement();
    void announce();

    core::Stores& m_stores;
    Windows m_windows;
    std::optional<QDBusConnection> m_connection;  // set once published
    core::TimerReport m_announced;  // what the last PropertiesChanged (or the start) told
    QTimer m_announcement;  // at the end of the turn that changed a store: a zero timer, without a wake-up
    std::vector<core::Signal<>::ScopedConnection> m_connections;
};

}  // namespace budtick::remote
