/*
 * Turns a timer that has run out into one desktop notification. The timer store's change signal
 * calls timerChanged(), which notes the ended session's type in m_endedType and queues announce();
 * that one reads from the stores what comes next and picks the text for send(). send() makes the
 * D-Bus call without waiting for the answer, which brings the id that the next notification
 * replaces.
 */
#include "session_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QVariantMap>

#include "app/identity.h"
#include "core/log.h"
#include "core/stores.h"
#include "log_category.h"

namespace budtick::app {

const QString SessionNotifications::FOCUS_DONE = QStringLiteral("Focus session done — time for a break");
const QString SessionNotifications::BREAK_OVER = QStringLiteral("Break over — back to focus");
const QString SessionNotifications::PLAN_COMPLETE = QStringLiteral("Plan complete");

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString PATH = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

SessionNotifications::SessionNotifications(core::Stores& stores, std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent)
    , m_stores(stores)
    , m_bus(std::move(bus))
{
    m_timerChanged = m_stores.timer.changed.connect([this] { timerChanged(); });
}

SessionNotifications::~SessionNotifications() = default;

void SessionNotifications::timerChanged()
{
    // A countdown that reached zero by itself; skipping never completes a session.
    if (m_endedType || m_stores.timer.status() != core::TimerStatus::Completed)
        return;
    // Noted now, as the store may hold the next session's type when announce() runs. While it is
    // set, further change signals queue no second announcement.
    m_endedType = m_stores.timer.type();
    // The sequence goes on to the next session (and may start it) before the loop runs again.
    QMetaObject::invokeMethod(this, &SessionNotifications::announce, Qt::QueuedConnection);
}

void SessionNotifications::announce()
{
    const std::string ended = m_endedType.value_or(std::string());
    // Cleared before the settings are asked, or a completion passed over in silence would block
    // the later ones.
    m_endedType.reset();
    if (!m_stores.settings.notifications())
        return;
    // A finished plan comes before the type: no session is active and the plan is not empty.
    // Otherwise an ended focus session gives FOCUS_DONE and any other type BREAK_OVER.
    const bool planDone = !m_stores.sessions.activeSessionIndex() && !m_stores.sessions.sessions()->empty();
    send(planDone ? PLAN_COMPLETE : ended == core::session_type::Focus ? FOCUS_DONE : BREAK_OVER);
}

void SessionNotifications::send(const QString& summary)
{
    const QString desktopEntry = QString::fromUtf8(DESKTOP_ENTRY.data(), static_cast<qsizetype>(DESKTOP_ENTRY.size()));
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, SERVICE, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar{1})},
                            {QStringLiteral("category"), QStringLiteral("presence")}};
    // The order and types follow the Notify signature. An m_shownId of 0 replaces nothing, and -1
    // leaves the display time to the service.
    call << QStringLiteral("Budtick") << m_shownId << desktopEntry << summary << QString() << QStringList() << hints
         << -1;
    const QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::sessionBus();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        finished->deleteLater();
        if (reply.isValid()) {
            m_shownId = reply.value();
            return;
        }
        if (!m_reportedFailure)
            core::log::info(LOG, "desktop notifications are not shown: " + reply.error().message().toStdString());
        m_reportedFailure = true;
    });
}

}  // namespace budtick::app
