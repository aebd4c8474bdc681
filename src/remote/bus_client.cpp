#include "bus_client.h"

#include <utility>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>

#include "bus_names.h"
#include "report_properties.h"

namespace budtick::remote {
namespace {

constexpr int CALL_TIMEOUT_MS = 5000;
const QString PROPERTIES_INTERFACE = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

BusClient::BusClient(QDBusConnection connection, QString busName, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_busName(std::move(busName))
{
}

bool BusClient::running() const
{
    const QDBusConnectionInterface* bus = m_connection.interface();
    return bus && bus->isServiceRegistered(m_busName).value();
}

core::Result<void> BusClient::call(const BusCall& call)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_busName, text(OBJECT_PATH), text(INTERFACE), call.method);
    if (call.argument)
        message << *call.argument;
    const QDBusMessage reply = m_connection.call(message, QDBus::BlockWithGui, CALL_TIMEOUT_MS);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return core::Error{reply.errorMessage().toStdString()};
    return {};
}

core::Result<core::TimerReport> BusClient::report()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(m_busName, text(OBJECT_PATH), PROPERTIES_INTERFACE, QStringLiteral("GetAll"));
    message << text(INTERFACE);
    const QDBusMessage reply = m_connection.call(message, QDBus::BlockWithGui, CALL_TIMEOUT_MS);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return core::Error{reply.errorMessage().toStdString()};
    if (reply.arguments().isEmpty())
        return core::Error{"the running Budtick sent no properties"};
    m_properties = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    return reportFrom(m_properties);
}

bool BusClient::follow(const std::function<bool(const core::TimerReport&)>& print)
{
    QEventLoop loop;
    // Watched and subscribed before the first read, so that nothing between goes unseen.
    QDBusServiceWatcher watcher(m_busName, m_connection, QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    m_connection.connect(m_busName, text(OBJECT_PATH), PROPERTIES_INTERFACE, QStringLiteral("PropertiesChanged"), this,
                         SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    const core::Result<core::TimerReport> first = report();
    const bool read = static_cast<bool>(first);
    if (read && print(*first)) {
        m_print = print;
        m_stop = [&loop] { loop.quit(); };
        if (running())
            loop.exec();
    }
    m_connection.disconnect(m_busName, text(OBJECT_PATH), PROPERTIES_INTERFACE, QStringLiteral("PropertiesChanged"),
                            this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    m_print = nullptr;
    m_stop = nullptr;
    return read;
}

void BusClient::propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    if (interface != text(INTERFACE) || !m_print)
        return;
    for (auto it = changed.begin(); it != changed.end(); ++it)
        m_properties.insert(it.key(), it.value());
    for (const QString& name : invalidated)
        m_properties.remove(name);
    if (!m_print(reportFrom(m_properties)) && m_stop)
        m_stop();
}

}  // namespace budtick::remote
