#include "remote/timer_service.h"

#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "core/stores.h"
#include "core/timer_controls.h"
#include "core/timer_report.h"
#include "remote/bus_client.h"
#include "remote/bus_names.h"
#include "remote/report_properties.h"
#include "support/private_bus.h"
#include "support/store_fixture.h"

namespace budtick::remote {
namespace {

const QString NAME = QStringLiteral("com.budtick.Budtick.dtest0001");

// The service over a fixture's stores on a bus of the test's own, and a client of it on a
// connection of its own, as the command line is.
struct ServiceOnBus {
    testing::PrivateBus bus;
    testing::StoreFixture f;
    int shown = 0;
    int miniToggles = 0;
    int quits = 0;
    std::unique_ptr<TimerService> service;
    std::unique_ptr<BusClient> client;

    ServiceOnBus()
    {
        f.open();
        service = std::make_unique<TimerService>(
            *f.stores, TimerService::Windows{[this] { ++shown; }, [this] { ++miniToggles; }, [this] { ++quits; }});
        if (bus.address.isEmpty())
            return;
        QDBusConnection serviceSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("service-side"));
        if (!service->publish(serviceSide, NAME))
            return;
        client = std::make_unique<BusClient>(QDBusConnection::connectToBus(bus.address, QStringLiteral("client-side")),
                                             NAME);
    }
    ~ServiceOnBus()
    {
        client.reset();
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("service-side"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client-side"));
    }
};

TEST(timer_service_test, methods_do_what_the_controls_do_and_the_properties_tell_the_report)
{
    ServiceOnBus s;
    ASSERT_TRUE(s.client) << "no bus, or the service could not take its name";
    ASSERT_TRUE(s.client->running());

    // Nothing to run yet: the calls answer and change nothing.
    ASSERT_TRUE(s.client->call({QStringLiteral("Toggle"), std::nullopt}));
    EXPECT_EQ(s.f.stores->timer.status(), core::TimerStatus::Idle);
    EXPECT_EQ(*s.client->report(), core::reportOf(*s.f.stores));

    s.f.applyPlan({{25, "focus"}, {5, "break"}});
    ASSERT_TRUE(s.client->call({QStringLiteral("Toggle"), std::nullopt}));
    EXPECT_EQ(s.f.stores->timer.status(), core::TimerStatus::Running);
    ASSERT_TRUE(s.client->call({QStringLiteral("SetMuted"), true}));
    ASSERT_TRUE(s.client->call({QStringLiteral("Skip"), std::nullopt}));
    const core::Result<core::TimerReport> report = s.client->report();
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, core::reportOf(*s.f.stores));
    EXPECT_EQ(core::statusLine(*report), "Break 5:00");
    EXPECT_TRUE(report->muted);
    EXPECT_EQ(report->session, 2);
    EXPECT_EQ(report->plant, s.f.stores->settings.plant().name);

    ASSERT_TRUE(s.client->call({QStringLiteral("Show"), std::nullopt}));
    ASSERT_TRUE(s.client->call({QStringLiteral("ToggleMiniTimer"), std::nullopt}));
    ASSERT_TRUE(s.client->call({QStringLiteral("Quit"), std::nullopt}));
    QTest::qWait(50);
    EXPECT_EQ(std::vector<int>({s.shown, s.miniToggles, s.quits}), std::vector<int>({1, 1, 1}));

    EXPECT_FALSE(s.client->call({QStringLiteral("Explode"), std::nullopt}));

    // A second copy cannot take the name.
    TimerService second(*s.f.stores, {});
    QDBusConnection other = QDBusConnection::connectToBus(s.bus.address, QStringLiteral("second-copy"));
    EXPECT_FALSE(second.publish(other, NAME));
    QDBusConnection::disconnectFromBus(QStringLiteral("second-copy"));
}

// The members of the interface in an introspection document: "method Name(types)" and
// "property Name type access".
QStringList members(const QString& document)
{
    QStringList found;
    QXmlStreamReader xml(document);
    bool inside = false;
    QString method;
    QString types;
    while (!xml.atEnd()) {
        xml.readNext();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
            inside = attributes.value(QLatin1String("name")) == text(INTERFACE);
        if (!inside)
            continue;
        if (xml.isStartElement() && xml.name() == QLatin1String("method")) {
            method = attributes.value(QLatin1String("name")).toString();
            types.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("arg")) {
            types += attributes.value(QLatin1String("type")).toString()
                + attributes.value(QLatin1String("direction")).toString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("method")) {
            found.push_back(QStringLiteral("method %1(%2)").arg(method, types));
        } else if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
            found.push_back(QStringLiteral("property %1 %2 %3")
                                .arg(attributes.value(QLatin1String("name")), attributes.value(QLatin1String("type")),
                                     attributes.value(QLatin1String("access"))));
        } else if (xml.isEndElement() && xml.name() == QLatin1String("interface")) {
            inside = false;
        }
    }
    if (xml.hasError())
        ADD_FAILURE() << "not well-formed: " << xml.errorString().toStdString();
    found.sort();
    return found;
}

TEST(timer_service_test, the_interface_on_the_bus_is_the_one_installed_for_other_programs)
{
    ServiceOnBus s;
    ASSERT_TRUE(s.client);
    QDBusConnection client = QDBusConnection::connectToBus(s.bus.address, QStringLiteral("client-side"));
    const QDBusMessage reply = client.call(
        QDBusMessage::createMethodCall(NAME, text(OBJECT_PATH), QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                       QStringLiteral("Introspect")),
        QDBus::BlockWithGui);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    QFile installed(QStringLiteral(BUDTICK_INTERFACE_XML));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QStringList described = members(QString::fromUtf8(installed.readAll()));
    EXPECT_EQ(described.size(), 17);
    EXPECT_EQ(members(reply.arguments().constFirst().toString()), described);
}

// A follower hears one change a tick, a completion (several store changes) as one, and ends
// when the program goes.
TEST(timer_service_test, a_follower_hears_one_change_a_tick_and_ends_when_the_program_goes)
{
    ServiceOnBus s;
    ASSERT_TRUE(s.client);
    s.f.applyPlan({{0.1, "focus"}, {5, "break"}});
    core::controls::start(*s.f.stores);
    std::vector<std::string> lines;
    int step = 0;
    // Each report printed moves the program on by a tick; after the break starts, the program goes.
    const bool read = s.client->follow([&](const core::TimerReport& report) {
        lines.push_back(core::statusLine(report));
        QTimer::singleShot(0, s.client.get(), [&] {
            if (++step <= 3) {
                s.f.tickAfterMs(step == 2 ? 4000 : 1000);
            } else if (step == 4) {
                core::controls::setMuted(*s.f.stores, true);
                core::controls::setMuted(*s.f.stores, false);  // no change by the end of the turn
                core::controls::toggle(*s.f.stores);
            } else {
                s.service.reset();
                QDBusConnection::disconnectFromBus(QStringLiteral("service-side"));
            }
        });
        return true;
    });
    EXPECT_TRUE(read);
    EXPECT_EQ(lines, (std::vector<std::string>{"Focus 0:06", "Focus 0:05", "Focus 0:01", "Break 5:00", "Break 5:00"}));
}

}  // namespace
}  // namespace budtick::remote
