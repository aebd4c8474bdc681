#include "timer_service.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <QDBusMessage>
#include <QTimer>
#include <QVariantMap>

#include "bus_names.h"
#include "core/log.h"
#include "core/stores.h"
#include "core/timer_controls.h"
#include "log_category.h"
#include "properties_signal.h"
#include "report_properties.h"

namespace budtick::remote {

TimerService::TimerService(core::Stores& stores, Windows windows, QObject* parent)
    : QObject(parent)
    , m_stores(stores)
    , m_windows(std::move(windows))
    , m_announced(core::reportOf(stores))
{
    m_announcement.setSingleShot(true);
    m_announcement.setInterval(0);
    connect(&m_announcement, &QTimer::timeout, this, &TimerService::announce);
    for (core::Signal<>* changed : {&stores.timer.changed, &stores.sessions.changed, &stores.settings.changed})
        m_connections.push_back(changed->connect([this] { scheduleAnnouncement(); }));
}

TimerService::~TimerService()
{
    if (m_connection)
        m_connection->unregisterObject(text(OBJECT_PATH));
}

bool TimerService::publish(QDBusConnection& connection, const QString& busName)
{
    if (!connection.isConnected())
        return false;
    if (!connection.registerObject(text(OBJECT_PATH), this,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
        core::log::warning(LOG, "cannot offer the bus interface: " + text(OBJECT_PATH).toStdString() + " is taken");
        return false;
    }
    if (!connection.registerService(busName)) {
        core::log::warning(LOG,
                           "cannot take the bus name " + busName.toStdString() + ": "
                               + connection.lastError().message().toStdString());
        connection.unregisterObject(text(OBJECT_PATH));
        return false;
    }
    m_connection = connection;
    m_announced = core::reportOf(m_stores);
    return true;
}

QString TimerService::type() const { return QString::fromStdString(core::reportOf(m_stores).type); }
QString TimerService::status() const { return text(core::toString(core::reportOf(m_stores).status)); }
uint TimerService::timeLeft() const { return busSeconds(core::reportOf(m_stores).timeLeft); }
uint TimerService::sessionLength() const { return busSeconds(core::reportOf(m_stores).sessionLength); }
int TimerService::sessionIndex() const { return core::reportOf(m_stores).session - 1; }
int TimerService::sessionCount() const { return core::reportOf(m_stores).sessions; }
bool TimerService::muted() const { return core::reportOf(m_stores).muted; }
QString TimerService::plant() const { return QString::fromStdString(core::reportOf(m_stores).plant); }

void TimerService::Toggle() { core::controls::toggle(m_stores); }
void TimerService::Start() { core::controls::start(m_stores); }
void TimerService::Pause() { core::controls::pause(m_stores); }
void TimerService::Skip() { core::controls::skip(m_stores); }
void TimerService::Restart() { core::controls::restart(m_stores); }
void TimerService::SetMuted(bool muted) { core::controls::setMuted(m_stores, muted); }

void TimerService::Show()
{
    if (m_windows.show)
        m_windows.show();
}

void TimerService::ToggleMiniTimer()
{
    if (m_windows.toggleMiniTimer)
        m_windows.toggleMiniTimer();
}

void TimerService::Quit()
{
    // After the reply has gone out.
    if (m_windows.quit)
        QTimer::singleShot(0, this, [quit = m_windows.quit] { quit(); });
}

void TimerService::scheduleAnnouncement()
{
    if (m_connection && !m_announcement.isActive())
        m_announcement.start();
}

void TimerService::announce()
{
    const core::TimerReport report = core::reportOf(m_stores);
    if (report == m_announced)
        return;
    // A running session's second: the time left alone, written on this thread.
    core::TimerReport onlyTimeLeft = m_announced;
    onlyTimeLeft.timeLeft = report.timeLeft;
    if (onlyTimeLeft == report && busSeconds(report.timeLeft) != busSeconds(m_announced.timeLeft)
        && sendTimeLeftChanged(*m_connection, busSeconds(report.timeLeft))) {
        m_announced = report;
        return;
    }
    const QVariantMap before = propertiesOf(m_announced);
    QVariantMap changed = propertiesOf(report);
    for (auto it = changed.begin(); it != changed.end();) {
        if (before.value(it.key()) == it.value())
            it = changed.erase(it);
        else
            ++it;
    }
    m_announced = report;
    QDBusMessage signal = QDBusMessage::createSignal(
        text(OBJECT_PATH), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    signal << text(INTERFACE) << changed << QStringList();
    m_connection->send(signal);
}

}  // namespace budtick::remote
