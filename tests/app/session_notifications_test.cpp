#include "app/session_notifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "core/stores.h"
#include "support/private_bus.h"
#include "support/store_fixture.h"

namespace budtick::app {
namespace {

// The desktop's notification service, as far as the program uses it: it records each
// notification and answers with its id.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        QString summary;
        uint replaces;
        QVariantMap hints;
    };
    std::vector<Shown> shown;

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString& /*appName*/, uint replacesId, const QString& /*icon*/,
                             const QString& summary, const QString& /*body*/, const QStringList& /*actions*/,
                             const QVariantMap& hints, int /*timeout*/)
    {
        shown.push_back({summary, replacesId, hints});
        return static_cast<uint>(shown.size()) + 40;
    }
};

// A session bus of the test's own, with the fake service on it.
struct PrivateBus {
    testing::PrivateBus daemon;
    const QString& address = daemon.address;
    FakeNotificationServer server;

    PrivateBus()
    {
        if (address.isEmpty())
            return;
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("notification-server"));
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                           QDBusConnection::ExportScriptableSlots);
        bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-client"));
    }
    [[nodiscard]] QDBusConnection client() const
    {
        return QDBusConnection::connectToBus(address, QStringLiteral("notification-client"));
    }
    // Runs the event loop until the server has shown `count` notifications, or for five seconds.
    bool waitFor(std::size_t count)
    {
        (void)QTest::qWaitFor([&] { return server.shown.size() >= count; }, 5000);
        // The answers reach the program, and anything more would arrive by now.
        QTest::qWait(200);
        return server.shown.size() == count;
    }
};

// Each session that runs out raises exactly one notification with its text, replacing the one
// before; muted, it still shows; skipping raises none; turned off, none.
TEST(session_notifications_test, each_end_of_a_session_raises_one_notification_in_its_words)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "no dbus-daemon";
    testing::StoreFixture f;
    core::Stores& stores = f.open();
    SessionNotifications notifications(stores, bus.client());
    f.applyPlan({{1, "focus"}, {1, "break"}, {1, "focus"}, {1, "focus"}});
    stores.settings.setMuted();
    const auto runOut = [&] {
        stores.timer.startTimer();
        f.tickAfterMs(60'000);
    };

    runOut();
    ASSERT_TRUE(bus.waitFor(1));
    EXPECT_EQ(bus.server.shown[0].summary, SessionNotifications::FOCUS_DONE);
    EXPECT_EQ(bus.server.shown[0].replaces, 0u);
    EXPECT_EQ(bus.server.shown[0].hints.value("desktop-entry").toString(), "com.budtick.Budtick");
    runOut();
    ASSERT_TRUE(bus.waitFor(2));
    EXPECT_EQ(bus.server.shown[1].summary, SessionNotifications::BREAK_OVER);
    EXPECT_EQ(bus.server.shown[1].replaces, 41u) << "the new one replaces the one before";

    (void)stores.timer.goToNextSession();  // a skip
    EXPECT_TRUE(bus.waitFor(2));
    runOut();
    ASSERT_TRUE(bus.waitFor(3));
    EXPECT_EQ(bus.server.shown[2].summary, SessionNotifications::PLAN_COMPLETE);

    stores.timer.resetSessionsAndTimer();
    stores.settings.setNotifications();
    runOut();
    EXPECT_TRUE(bus.waitFor(3)) << "turned off, nothing shows";
}

}  // namespace
}  // namespace budtick::app

#include "session_notifications_test.moc"
