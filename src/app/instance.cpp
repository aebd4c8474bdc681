#include "instance.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QSaveFile>
#include <QThread>

#include "app/identity.h"
#include "core/alarm_output.h"
#include "core/history_export.h"
#include "core/key_value_store.h"
#include "core/log.h"
#include "core/stores.h"
#include "core/usage_events.h"
#include "log_category.h"
#include "platform/data_folder.h"
#include "platform/qt_clock.h"
#include "remote/bus_client.h"
#include "remote/bus_names.h"
#include "remote/timer_service.h"
#include "storage/database.h"
#include "storage/history_table.h"
#include "storage/sqlite_key_value_store.h"

namespace budtick::app {
namespace {

using Clock = std::chrono::steady_clock;
using remote::Invocation;

// How long a start waits for the copy that holds the folder to answer on the bus: it may be
// starting at this very moment.
constexpr std::chrono::seconds HANDOVER_WAIT{10};
constexpr std::chrono::milliseconds POLL{20};
// A program started again by an update waits this long for the copy it replaces to end.
constexpr std::chrono::seconds RESTART_WAIT{30};
// How often a start may begin again because the copy it was handing over to ended meanwhile.
constexpr int MAX_STARTS_OVER = 3;
constexpr const char* STARTS_OVER_VARIABLE = "BUDTICK_STARTS_OVER";

std::string lineOf(const Invocation& invocation, const core::TimerReport& report)
{
    if (invocation.output == Invocation::Output::Json)
        return core::reportJson(report);
    return invocation.format ? core::formatReport(*invocation.format, report) : core::statusLine(report);
}

// Stored state is read without an alarm ever being played.
class SilentAlarmOutput final : public core::AlarmOutput {
public:
    std::unique_ptr<core::AlarmPlayer> createPlayer(const std::string&) override { return nullptr; }
};

// The history of a data folder where nothing was ever stored.
class NoHistory final : public core::HistoryReader {
public:
    std::vector<core::HistoryRecord> startedOn(core::LocalDay, core::LocalDay) override { return {}; }
    core::Streaks focusStreaks(core::LocalDay) override { return {}; }
    core::FocusCounts focusCounts() override { return {}; }
    void forEach(const std::function<void(const core::HistoryRecord&)>&) override {}
    bool clear() override { return false; }
};

void alreadyRunning()
{
    std::fprintf(stderr, "%s\n", ALREADY_RUNNING_MESSAGE);
    std::fflush(stderr);
}

bool asksToQuit(const Invocation& invocation)
{
    for (const Invocation::Action action : invocation.actions) {
        if (action == Invocation::Action::Quit)
            return true;
    }
    return false;
}

// The copy this start was handing over to has ended: this start takes its place, from the
// beginning, as the same program with the same arguments.
[[noreturn]] void startOver(const std::vector<std::string>& arguments)
{
    const char* counted = std::getenv(STARTS_OVER_VARIABLE);
    const int starts = counted ? std::atoi(counted) : 0;
    if (starts < MAX_STARTS_OVER) {
        ::setenv(STARTS_OVER_VARIABLE, std::to_string(starts + 1).c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::fflush(nullptr);
        ::execv("/proc/self/exe", argv.data());
    }
    alreadyRunning();
    std::_Exit(ALREADY_RUNNING_EXIT_CODE);
}

// For --follow: prints each report whose line differs from the one before.
std::function<bool(const core::TimerReport&)> printChanges(const Invocation& invocation)
{
    return [&invocation, last = std::optional<core::TimerReport>()](const core::TimerReport& report) mutable {
        if (last && lineOf(invocation, *last) == lineOf(invocation, report))
            return true;
        last = report;
        return printReport(invocation, report);
    };
}

// The command for the copy that runs, over the session bus.
int handOver(const Invocation& invocation, const Instance& instance, int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    QCoreApplication application(argc, argv);  // the bus needs one
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        alreadyRunning();
        return ALREADY_RUNNING_EXIT_CODE;
    }
    remote::BusClient client(bus, QString::fromStdString(instance.busName));
    const Clock::time_point deadline = Clock::now() + HANDOVER_WAIT;
    while (!client.running()) {
        if (!storage::InstanceLock::heldElsewhere(instance.dataFolder))
            startOver(arguments);
        if (Clock::now() >= deadline) {
            alreadyRunning();
            return ALREADY_RUNNING_EXIT_CODE;
        }
        QThread::msleep(static_cast<unsigned long>(POLL.count()));
    }
    std::vector<Invocation::Action> actions = invocation.actions;
    if (invocation.plainStart())
        actions.push_back(Invocation::Action::Show);
    for (const Invocation::Action action : actions) {
        const remote::BusCall call = remote::busCallFor(action);
        if (const core::Result<void> done = client.call(call); !done) {
            std::fprintf(stderr, "budtick: the running Budtick did not take %s: %s\n", qPrintable(call.method),
                         done.error().message.c_str());
            return EXIT_FAILURE;
        }
    }
    if (invocation.output == Invocation::Output::None)
        return EXIT_SUCCESS;
    if (invocation.follow) {
        (void)client.follow(printChanges(invocation));
        return EXIT_SUCCESS;
    }
    const core::Result<core::TimerReport> report = client.report();
    printReport(invocation, report ? *report : storedReport(instance.dataFolder));
    return EXIT_SUCCESS;
}

// The focus history, read from the data folder (whether or not a copy runs: the file is shared),
// to a file written whole or not at all, or to standard output.
int exportHistory(const std::string& target, const std::filesystem::path& dataFolder)
{
    const std::filesystem::path database = dataFolder / storage::STATE_DATABASE_FILE;
    std::unique_ptr<storage::SqliteKeyValueStore> store;
    std::error_code noFile;
    if (std::filesystem::exists(database, noFile)) {
        core::Result<std::unique_ptr<storage::SqliteKeyValueStore>> opened =
            storage::SqliteKeyValueStore::openForReading(database);
        if (!opened) {
            std::fprintf(stderr, "budtick: cannot read the focus history: %s\n", opened.error().message.c_str());
            return EXIT_FAILURE;
        }
        store = std::move(*opened);
    }
    const core::ExportFormat format = core::exportFormatForFileName(target).value_or(core::ExportFormat::Csv);
    std::string text;
    if (store) {
        storage::HistoryTable history(*store);
        core::writeHistory(history, format, [&text](std::string_view part) { text += part; });
    } else {
        NoHistory none;
        core::writeHistory(none, format, [&text](std::string_view part) { text += part; });
    }
    if (target == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    QSaveFile file(QString::fromStdString(target));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0
        || !file.commit()) {
        std::fprintf(stderr, "budtick: cannot write %s: %s\n", target.c_str(), qPrintable(file.errorString()));
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

// Only the status: from the copy that runs when there is one on the bus, from the store otherwise.
int printStatus(const Invocation& invocation, const Instance& instance, int argc, char** argv)
{
    if (invocation.exportHistory)
        return exportHistory(*invocation.exportHistory, instance.dataFolder);
    if (storage::InstanceLock::heldElsewhere(instance.dataFolder)) {
        QCoreApplication application(argc, argv);
        QDBusConnection bus = QDBusConnection::sessionBus();
        remote::BusClient client(bus, QString::fromStdString(instance.busName));
        if (bus.isConnected() && client.running()) {
            if (invocation.follow && client.follow(printChanges(invocation)))
                return EXIT_SUCCESS;
            if (const core::Result<core::TimerReport> report = client.report()) {
                printReport(invocation, *report);
                return EXIT_SUCCESS;
            }
        }
    }
    printReport(invocation, storedReport(instance.dataFolder));
    return EXIT_SUCCESS;
}

}  // namespace

Instance currentInstance()
{
    const std::filesystem::path folder = platform::dataFolder(IDENTIFIER);
    const std::filesystem::path defaultFolder =
        std::filesystem::path(QDir::homePath().toStdString()) / ".local" / "share" / std::string(IDENTIFIER);
    return {folder, remote::busNameFor(folder, defaultFolder)};
}

Start beginStart(const Invocation& invocation, const Instance& instance, int argc, char** argv)
{
    if (invocation.onlyOutput())
        return {printStatus(invocation, instance, argc, argv), std::nullopt};

    // Nothing runs, so there is nothing to quit; and nothing is made for it.
    if (asksToQuit(invocation) && !storage::InstanceLock::heldElsewhere(instance.dataFolder)) {
        if (invocation.output != Invocation::Output::None)
            printReport(invocation, storedReport(instance.dataFolder));
        return {EXIT_SUCCESS, std::nullopt};
    }
    // A program started again after an update waits for the copy it replaces to go.
    const bool restarted = qEnvironmentVariable(RESTART_VARIABLE) == QLatin1String("1");
    ::unsetenv(RESTART_VARIABLE);
    const Clock::time_point restartDeadline = Clock::now() + RESTART_WAIT;
    for (;;) {
        core::Result<std::optional<storage::InstanceLock>> taken = storage::InstanceLock::take(instance.dataFolder);
        if (!taken) {
            core::log::warning(LOG, "starting without the data folder's lock: " + taken.error().message);
            return {};
        }
        if (*taken) {
            ::unsetenv(STARTS_OVER_VARIABLE);
            // Nothing runs, so there is nothing to quit.
            if (!asksToQuit(invocation))
                return {std::nullopt, std::move(*taken)};
            if (invocation.output != Invocation::Output::None)
                printReport(invocation, storedReport(instance.dataFolder));
            return {EXIT_SUCCESS, std::nullopt};
        }
        if (!restarted || Clock::now() >= restartDeadline)
            break;
        QThread::msleep(static_cast<unsigned long>(POLL.count()));
    }
    return {handOver(invocation, instance, argc, argv), std::nullopt};
}

void performStartActions(const Invocation& invocation, remote::TimerService& service)
{
    for (const Invocation::Action action : invocation.actions) {
        const remote::BusCall call = remote::busCallFor(action);
        const QByteArray method = call.method.toLatin1();
        if (call.argument)
            QMetaObject::invokeMethod(&service, method.constData(), Q_ARG(bool, *call.argument));
        else
            QMetaObject::invokeMethod(&service, method.constData());
    }
    if (invocation.output != Invocation::Output::None)
        printReport(invocation, core::reportOf(service.stores()));
}

core::TimerReport storedReport(const std::filesystem::path& dataFolder)
{
    const std::filesystem::path file = dataFolder / storage::STATE_DATABASE_FILE;
    std::unique_ptr<core::KeyValueStore> storage;
    std::error_code noFile;
    if (std::filesystem::exists(file, noFile)) {
        core::Result<std::unique_ptr<storage::SqliteKeyValueStore>> opened =
            storage::SqliteKeyValueStore::openForReading(file);
        if (opened)
            storage = std::move(*opened);
        else
            core::log::warning(LOG, "cannot read the stored state: " + opened.error().message);
    }
    core::NullUsageEvents events;
    platform::SystemWallClock clock;
    platform::QtTickSource ticks;
    SilentAlarmOutput alarms;
    const core::PlantAnimationsMap plants = core::buildPlantAnimationsMap(nullptr);
    const core::Stores stores(core::StoreServices{storage.get(), events, clock, ticks, alarms, plants});
    return core::reportOf(stores);
}

bool printReport(const Invocation& invocation, const core::TimerReport& report)
{
    std::string line = lineOf(invocation, report);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace budtick::app
