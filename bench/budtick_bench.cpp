// In-process timings of the work a running session does: one tick split into its store write,
// its publication to the mini window and its face paint, and the plant frames at two sizes; the
// settings page and its editor opened over stored plans of growing length; the statistics and
// calendar pages opened over focus histories of growing length; and the history's reads from the
// state database over 0 to 100,000 stored records.
// Run offscreen: QT_QPA_PLATFORM=offscreen build-bench/bench/budtick_bench

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/history.h"
#include "core/json_reader.h"
#include "core/key_value_store.h"
#include "core/model.h"
#include "core/signal.h"
#include "core/stores.h"
#include "core/timer_mirror.h"
#include "core/usage_events.h"
#include "face/lottie/lottie_player.h"
#include "face/lottie_animation_player.h"
#include "face/timer_display.h"
#include "platform/allocator.h"
#include "storage/history_table.h"
#include "storage/sqlite_key_value_store.h"
#include "style/typography.h"
#include "support/bus_commands.h"
#include "support/fakes.h"
#include "support/memory_key_value_store.h"
#include "sync/listeners.h"
#include "sync/timer_sync.h"
#include "views/main_frame.h"
#include "views/router.h"
#include "views/view_fixture.h"

// The openings timed per run of a page's benchmark; a profile wants more
// (-DBENCH_PAGE_ITERATIONS=300 in the compiler flags).
#ifndef BENCH_PAGE_ITERATIONS
#define BENCH_PAGE_ITERATIONS 5
#endif

namespace {

using namespace budtick;

core::AnimationDocument plantDocument(std::string_view id)
{
    std::ifstream file(std::string(BUDTICK_ASSETS) + "/plants/" + std::string(id) + ".json");
    std::stringstream text;
    text << file.rdbuf();
    core::Result<core::Json> parsed = core::readJsonText(text.str());
    if (!parsed)
        std::abort();
    return std::make_shared<const core::AnimationText>(*parsed);
}

const core::PlantAnimationsMap& plants()
{
    static const core::PlantAnimationsMap map = core::buildPlantAnimationsMap(plantDocument);
    return map;
}

// The stores of a running classic plan, over the given storage, ticking on a fake clock.
struct RunningPlan {
    // The classic plan, or one of `length` sessions (a hand-made store may hold any number).
    explicit RunningPlan(core::KeyValueStore* storage, std::size_t length = 0)
        : stores(core::StoreServices{storage, events, clock, ticks, alarms, plants()})
    {
        stores.sessions.updatePreset("classic");
        std::vector<core::Session> sessions;
        for (const core::SessionTemplate& entry : core::PRESET_OPTIONS[0].sessions)
            sessions.push_back(core::createSession(entry));
        while (sessions.size() < length)
            sessions.push_back(core::createSession(core::PRESET_OPTIONS[0].sessions[sessions.size() % 8]));
        stores.sessions.updateSessions(core::normalizeStagedSessions(sessions));
        restart();
    }
    void restart()
    {
        const auto first = stores.sessions.activeSession();
        stores.timer.setTimer(first->duration * 60, first->type);
        stores.timer.startTimer();
    }
    // One second of the countdown, started again before the session would end.
    void tick()
    {
        if (stores.timer.timeLeft() < 3)
            restart();
        clock.advanceMs(1000);
        ticks.fire();
    }

    core::NullUsageEvents events;
    budtick::testing::FakeClock clock;
    budtick::testing::FakeTickSource ticks;
    budtick::testing::FakeAlarmOutput alarms;
    core::Stores stores;
};

std::filesystem::path scratchDatabase()
{
    const auto folder = std::filesystem::temp_directory_path() / ("budtick-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / "state.sqlite3";
}

// A tick as the main window runs it, with its write to state.sqlite3, over stored plans of 10 to
// 1,000,000 sessions: what a tick writes is the countdown, never the plan, so it must not grow.
void tickWithStoreWrite(benchmark::State& state)
{
    const auto file = scratchDatabase();
    auto storage = storage::SqliteKeyValueStore::open(file);
    if (!storage)
        std::abort();
    {
        RunningPlan plan(storage->get(), static_cast<std::size_t>(state.range(0)));
        for (auto _ : state)
            plan.tick();
    }
    storage->reset();
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(tickWithStoreWrite)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->ArgNames({"sessions"})
    ->Unit(benchmark::kMicrosecond);

// The same tick without a database: what the store itself costs, to subtract from the above.
void tickInMemory(benchmark::State& state)
{
    budtick::testing::MemoryKeyValueStore storage;
    RunningPlan plan(&storage);
    for (auto _ : state)
        plan.tick();
}
BENCHMARK(tickInMemory)->Unit(benchmark::kMicrosecond);

// A tick (in memory) and its "timer:update", sent and applied by the mini window's listener, with
// plans of growing length: the tick must not grow with them.
void tickWithSyncPublish(benchmark::State& state)
{
    budtick::testing::MemoryKeyValueStore storage;
    RunningPlan plan(&storage, static_cast<std::size_t>(state.range(0)));
    budtick::testing::BusCommands commands;
    commands.windows.insert("mini-timer");
    core::TimerState copy;
    int applied = 0;
    sync::ListenerHandle listener =
        sync::timerEventListener(commands, "mini-timer", copy, [&](const core::TimerFields&) { ++applied; });
    sync::TimerSync publisher(plan.stores, commands, "main");
    publisher.start();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        plan.tick();
        QCoreApplication::processEvents();
    }
    if (applied < static_cast<int>(state.iterations()))
        state.SkipWithError("the mini window missed updates");
    sync::stopListening(commands, listener);
}
BENCHMARK(tickWithSyncPublish)->Arg(8)->Arg(100'000)->ArgNames({"sessions"})->Unit(benchmark::kMicrosecond);

// One emission of a store's change signal after pages were built and dropped `cycles` times:
// the connections they leave behind must not make it slower.
void signalAfterPageChurn(benchmark::State& state)
{
    core::Signal<> changed;
    int calls = 0;
    const core::Signal<>::ScopedConnection kept = changed.connect([&calls] { ++calls; });
    for (std::int64_t cycle = 0; cycle < state.range(0); ++cycle)
        const core::Signal<>::ScopedConnection page = changed.connect([&calls] { ++calls; });
    for (auto _ : state)
        changed.notify();
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(signalAfterPageChurn)->Arg(0)->Arg(200'000)->ArgNames({"cycles"})->Unit(benchmark::kNanosecond);

// The face's paint for one tick: the readout's region at the main window's face size, as the
// widget asks for it; and the whole face, as after a resize or a plan change.
void facePaint(benchmark::State& state)
{
    const bool wholeFace = state.range(0) != 0;
    budtick::testing::MemoryKeyValueStore storage;
    RunningPlan plan(&storage);
    face::TimerDisplay display(face::lottiePlayerFactory(plan.clock));
    display.resize(420, 420);
    display.setState(core::timerStateOf(plan.stores));
    QImage image(display.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    display.render(&image);  // the plant and the dial are drawn and cached once
    for (auto _ : state) {
        plan.tick();
        display.setState(core::timerStateOf(plan.stores));
        const QRegion region = wholeFace ? QRegion(display.rect()) : QRegion(display.readoutBox().toAlignedRect());
        display.render(&image, QPoint(), region);
    }
}
BENCHMARK(facePaint)->Arg(0)->Arg(1)->ArgNames({"whole"})->Unit(benchmark::kMicrosecond);

// One new frame of a plant, drawn for a square of 400 or 800 px.
void plantFrame(benchmark::State& state)
{
    const core::PlantAnimation& plant = plants().entries().at(static_cast<std::size_t>(state.range(0)));
    const int size = static_cast<int>(state.range(1));
    budtick::testing::FakeClock clock;
    face::LottiePlayer player(clock);
    player.load(plant.animationData);
    const double frames = player.totalFrames();
    double frame = 0;
    for (auto _ : state) {
        frame = frame + 1 < frames - 1 ? frame + 1 : 0;
        player.goToAndStop(frame);
        benchmark::DoNotOptimize(player.render(QSize(size, size)));
    }
    state.SetLabel(plant.id);
}
BENCHMARK(plantFrame)->ArgsProduct({{0, 1}, {400, 800}})->ArgNames({"plant", "px"})->Unit(benchmark::kMillisecond);

// Resident memory now, in bytes.
std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// A stored plan of `length` sessions, focus and breaks of the classic plan in turn.
void storePlan(budtick::testing::ViewFixture& fixture, std::size_t length)
{
    std::vector<core::Session> sessions;
    sessions.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        sessions.push_back(core::createSession(core::PRESET_OPTIONS[0].sessions[i % 8]));
    fixture.stores.sessions.updateSessions(sessions);
}

// The settings page opened in the main frame (edit 0), or opened and put in edit mode (edit 1),
// over a stored plan of `sessions` sessions; then left. What the page builds is what is on
// screen, so neither the time nor the memory may grow with the plan. `rss_growth_MB`: what the
// first opening added to the process.
void settingsPage(benchmark::State& state)
{
    const auto length = static_cast<std::size_t>(state.range(0));
    const bool edit = state.range(1) != 0;
    budtick::testing::ViewFixture fixture;
    fixture.theme.start();
    storePlan(fixture, length);
    views::Router router;
    views::MainFrame frame(fixture.context(), router);
    frame.resize(800, 700);
    frame.show();
    QCoreApplication::processEvents();
    const std::int64_t before = residentBytes();
    std::int64_t growth = -1;
    for (auto _ : state) {
        router.navigate("/settings");
        QCoreApplication::processEvents();
        if (edit) {
            QWidget* page = frame.findChild<QScrollArea*>(QStringLiteral("pageArea"))->widget();
            auto* toggle = page->findChild<QAbstractButton*>(QStringLiteral("editSessions"));
            toggle->click();
            QCoreApplication::processEvents();
        }
        state.PauseTiming();
        if (growth < 0)
            growth = residentBytes() - before;
        router.navigate("/");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = static_cast<double>(growth) / (1024.0 * 1024.0);
}
BENCHMARK(settingsPage)
    ->ArgsProduct({{10, 1'000, 20'000, 100'000, 1'000'000}, {0, 1}})
    ->ArgNames({"sessions", "edit"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BENCH_PAGE_ITERATIONS);

// The timer page opened again in the main frame, coming back from the settings page, over a
// stored plan of `sessions` sessions, the first one under way. The frame starts on it, as the
// program does: the start may read the whole plan once, but the face, its plant and the dots show
// where the plan stands, so opening the page again may not grow with the plan.
void timerPage(benchmark::State& state)
{
    budtick::testing::ViewFixture fixture;
    fixture.theme.start();
    storePlan(fixture, static_cast<std::size_t>(state.range(0)));
    views::Router router;
    views::MainFrame frame(fixture.context(), router);
    frame.resize(800, 700);
    frame.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        router.navigate("/settings");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
        router.navigate("/");
        QCoreApplication::processEvents();
    }
}
BENCHMARK(timerPage)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->ArgNames({"sessions"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BENCH_PAGE_ITERATIONS);

// `rows` ended sessions up to 16 December 2026, spread evenly over the 30 years before it (about
// nine a day at 100,000: heavy use), focus and breaks in turn, every eighth one finishing a plan.
std::vector<core::HistoryRecord> historyRows(std::int64_t rows)
{
    constexpr std::int64_t DAY_MS = 86'400'000;
    const std::int64_t lastDay = QDate(1970, 1, 1).daysTo(QDate(2026, 12, 16));
    const std::int64_t days = 30 * 365;
    std::vector<core::HistoryRecord> records;
    records.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t i = 0; i < rows; ++i) {
        const std::int64_t day = lastDay - days + i * days / std::max<std::int64_t>(rows, 1);
        core::HistoryRecord record;
        record.utcOffsetSeconds = 3600;
        record.endedMs = day * DAY_MS + (8 + i % 12) * 3'600'000 - 3'600'000;
        record.type = i % 2 == 0 ? "focus" : "break";
        record.elapsedSeconds = i % 2 == 0 ? 1500 : 300;
        record.plannedSeconds = record.elapsedSeconds;
        record.startedMs = record.endedMs - static_cast<std::int64_t>(record.elapsedSeconds) * 1000;
        record.outcome = i % 5 == 4 ? core::SessionOutcome::Skipped : core::SessionOutcome::Completed;
        record.preset = "classic";
        record.plant = i % 16 == 0 ? "peace-lily" : "snake-plant";
        record.planCompleted = i % 8 == 0;
        records.push_back(std::move(record));
    }
    return records;
}

// The records in a state database of their own, read as the program reads them.
struct StoredHistory {
    std::filesystem::path folder;
    std::unique_ptr<storage::SqliteKeyValueStore> store;
    std::unique_ptr<storage::HistoryTable> table;

    explicit StoredHistory(const std::vector<core::HistoryRecord>& records)
        : folder(std::filesystem::temp_directory_path() / ("budtick-bench-history-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        store = std::move(*storage::SqliteKeyValueStore::open(folder / "state.sqlite3"));
        {
            const core::KeyValueStore::Transaction batch(store.get());
            for (const core::HistoryRecord& record : records)
                (void)store->appendHistory(record);
        }
        table = std::make_unique<storage::HistoryTable>(*store);
    }
    ~StoredHistory()
    {
        table.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
    StoredHistory(const StoredHistory&) = delete;
    StoredHistory& operator=(const StoredHistory&) = delete;
};

// What the history pages read from the state database holding `rows` records (100,000 is about
// thirty years of heavy use: nine sessions a day): a week's and a year's records by day, the
// streaks (`returned`: the longest) and the counts. Each is a query on an index, so none may grow
// with the rows beyond what it returns.
void historyTable(benchmark::State& state)
{
    const int query = static_cast<int>(state.range(1));
    StoredHistory stored(historyRows(state.range(0)));
    storage::HistoryTable& history = *stored.table;
    const core::LocalDay today = QDate(1970, 1, 1).daysTo(QDate(2026, 12, 16));
    std::size_t returned = 0;
    for (auto _ : state) {
        switch (query) {
        case 0:
            returned = history.startedOn(today - 7, today).size();
            break;
        case 1:
            returned = history.startedOn(today - 371, today).size();
            break;
        case 2:
            returned = static_cast<std::size_t>(history.focusStreaks(today).longest);
            break;
        default:
            returned = static_cast<std::size_t>(history.focusCounts().completed);
            break;
        }
        benchmark::DoNotOptimize(returned);
    }
    state.counters["returned"] = static_cast<double>(returned);
}
BENCHMARK(historyTable)
    ->ArgsProduct({{0, 1'000, 100'000}, {0, 1, 2, 3}})
    ->ArgNames({"rows", "query"})
    ->Unit(benchmark::kMillisecond);
// A history page opened in the main frame over `rows` stored sessions (the time measured), then
// one change of its range: the chart's Month (statistics) or the Year (calendar), whose mean is
// `range_change_ms`. The records are read from a state database, as the program reads them, so
// both should cost what the range holds, not what the history holds.
void historyPage(benchmark::State& state, const std::string& path, const QString& rangeButton)
{
    budtick::testing::ViewFixture fixture;
    fixture.theme.start();
    StoredHistory stored(historyRows(state.range(0)));
    views::ViewContext context = fixture.context();
    context.history = stored.table.get();
    context.today = [] { return QDate(2026, 12, 16); };
    views::Router router;
    views::MainFrame frame(context, router);
    frame.resize(900, 800);
    frame.show();
    QCoreApplication::processEvents();
    double changeMs = 0;
    for (auto _ : state) {
        router.navigate(path);
        QCoreApplication::processEvents();
        state.PauseTiming();
        QWidget* page = frame.findChild<QScrollArea*>(QStringLiteral("pageArea"))->widget();
        auto* button = page->findChild<QAbstractButton*>(rangeButton);
        if (!button) {
            state.SkipWithError("no range button");
            break;
        }
        QElapsedTimer change;
        change.start();
        button->click();
        QCoreApplication::processEvents();
        changeMs += static_cast<double>(change.nsecsElapsed()) / 1e6;
        router.navigate("/");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["range_change_ms"] = changeMs / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void statisticsPage(benchmark::State& state) { historyPage(state, "/analytics", QStringLiteral("range-month")); }
BENCHMARK(statisticsPage)
    ->Arg(0)
    ->Arg(1'000)
    ->Arg(100'000)
    ->ArgNames({"rows"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BENCH_PAGE_ITERATIONS);

void calendarPage(benchmark::State& state) { historyPage(state, "/calendar", QStringLiteral("view-year")); }
BENCHMARK(calendarPage)
    ->Arg(0)
    ->Arg(1'000)
    ->Arg(100'000)
    ->ArgNames({"rows"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BENCH_PAGE_ITERATIONS);

}  // namespace

int main(int argc, char** argv)
{
    platform::tuneAllocator();  // as the program does
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    style::registerFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
