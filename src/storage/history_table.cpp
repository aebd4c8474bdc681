#include "history_table.h"

#include <algorithm>
#include <string>

#include "core/history_stats.h"
#include "core/log.h"
#include "database.h"
#include "log_category.h"
#include "sqlite_key_value_store.h"

namespace budtick::storage {
namespace {

constexpr const char* COLUMNS = "SELECT started_ms, ended_ms, utc_offset, type, planned_seconds, elapsed_seconds,"
                                " outcome, preset, plant, plan_completed FROM history";

core::HistoryRecord recordOf(const Statement& row)
{
    core::HistoryRecord record;
    record.startedMs = row.integer(0);
    record.endedMs = row.integer(1);
    record.utcOffsetSeconds = static_cast<int>(row.integer(2));
    record.type = row.text(3);
    record.plannedSeconds = row.real(4);
    record.elapsedSeconds = row.real(5);
    record.outcome = core::sessionOutcomeFromString(row.text(6)).value_or(core::SessionOutcome::Completed);
    record.preset = row.text(7);
    record.plant = row.text(8);
    record.planCompleted = row.integer(9) != 0;
    return record;
}

void readFailed(const std::string& what, const core::Error& error)
{
    core::log::warning(LOG, "cannot read the focus history (" + what + "): " + error.message);
}

}  // namespace

HistoryTable::HistoryTable(SqliteKeyValueStore& store)
    : m_store(store)
    , m_appended(store.historyAppended.connect([this] { changed.notify(); }))
{
}

std::vector<core::HistoryRecord> HistoryTable::startedOn(core::LocalDay firstDay, core::LocalDay lastDay)
{
    std::vector<core::HistoryRecord> records;
    Database* db = m_store.database();
    if (!db)
        return records;
    core::Result<Statement> query =
        db->prepare(std::string(COLUMNS) + " WHERE day BETWEEN ?1 AND ?2 ORDER BY started_ms, id;");
    if (!query) {
        readFailed("days", query.error());
        return records;
    }
    query->bindInteger(1, firstDay);
    query->bindInteger(2, lastDay);
    if (core::Result<void> read = query->run([&records](const Statement& row) { records.push_back(recordOf(row)); });
        !read)
        readFailed("days", read.error());
    return records;
}

core::Streaks HistoryTable::focusStreaks(core::LocalDay today)
{
    core::Streaks streaks;
    Database* db = m_store.database();
    if (!db)
        return streaks;
    // The longest run from its index; the run that holds today or ends yesterday is the one that
    // starts last on or before today.
    core::Result<Statement> longest = db->prepare("SELECT MAX(last_day - first_day) + 1 FROM history_focus_runs;");
    core::Result<Statement> current = db->prepare(
        "SELECT first_day, last_day FROM history_focus_runs WHERE first_day <= ?1 ORDER BY first_day DESC LIMIT 1;");
    if (!longest || !current) {
        readFailed("streaks", !longest ? longest.error() : current.error());
        return streaks;
    }
    current->bindInteger(1, today);
    core::Result<void> read = longest->run([&streaks](const Statement& row) { streaks.longest = row.integer(0); });
    if (read)
        read = current->run([&streaks, today](const Statement& row) {
            const core::LocalDay first = row.integer(0);
            const core::LocalDay last = row.integer(1);
            if (last >= today - 1)
                streaks.current = std::min(last, today) - first + 1;
        });
    if (!read) {
        readFailed("streaks", read.error());
        return {};
    }
    return streaks;
}

core::FocusCounts HistoryTable::focusCounts()
{
    core::FocusCounts counts;
    Database* db = m_store.database();
    if (!db)
        return counts;
    core::Result<Statement> query = db->prepare(
        "SELECT outcome, count FROM history_counts WHERE type = 'focus' AND outcome IN ('completed', 'skipped');");
    if (!query) {
        readFailed("counts", query.error());
        return counts;
    }
    if (core::Result<void> read = query->run([&counts](const Statement& row) {
            (row.text(0) == "completed" ? counts.completed : counts.skipped) = row.integer(1);
        });
        !read)
        readFailed("counts", read.error());
    return counts;
}

void HistoryTable::forEach(const std::function<void(const core::HistoryRecord&)>& visit)
{
    Database* db = m_store.database();
    if (!db)
        return;
    core::Result<Statement> query = db->prepare(std::string(COLUMNS) + " ORDER BY started_ms, id;");
    if (!query) {
        readFailed("all", query.error());
        return;
    }
    if (core::Result<void> read = query->run([&visit](const Statement& row) { visit(recordOf(row)); }); !read)
        readFailed("all", read.error());
}

std::vector<core::DayTotals> HistoryTable::dayTotals(core::DayRange range)
{
    std::vector<core::DayTotals> days(static_cast<std::size_t>(range.size()));
    Database* db = m_store.database();
    if (!db || days.empty())
        return days;
    core::Result<Statement> query =
        db->prepare("SELECT day, focus_seconds, break_seconds FROM history_days WHERE day BETWEEN ?1 AND ?2;");
    if (!query) {
        readFailed("day totals", query.error());
        return days;
    }
    query->bindInteger(1, range.first);
    query->bindInteger(2, range.last);
    const core::Result<void> read = query->run([&days, range](const Statement& row) {
        days[static_cast<std::size_t>(row.integer(0) - range.first)] = {row.real(1), row.real(2)};
    });
    if (!read)
        readFailed("day totals", read.error());
    return days;
}

std::vector<std::vector<std::string>> HistoryTable::plantsByDay(core::DayRange range)
{
    std::vector<std::vector<std::string>> plants(static_cast<std::size_t>(range.size()));
    Database* db = m_store.database();
    if (!db || plants.empty())
        return plants;
    // A plan's last session may have started the day before it ended.
    core::Result<Statement> query =
        db->prepare("SELECT ended_ms, utc_offset, plant FROM history WHERE plan_completed = 1"
                    " AND day BETWEEN ?1 AND ?2 ORDER BY started_ms, id;");
    if (!query) {
        readFailed("plants", query.error());
        return plants;
    }
    query->bindInteger(1, core::readRangeFor(range).first);
    query->bindInteger(2, range.last);
    const core::Result<void> read = query->run([&plants, range](const Statement& row) {
        const core::LocalDay day = core::localDayOf(row.integer(0), static_cast<int>(row.integer(1)));
        if (range.contains(day))
            plants[static_cast<std::size_t>(day - range.first)].push_back(row.text(2));
    });
    if (!read)
        readFailed("plants", read.error());
    return plants;
}

bool HistoryTable::clear()
{
    Database* db = m_store.database();
    if (!db || db->isReadOnly())
        return false;
    // The counts, the runs and the days' seconds go with the rows they were kept from.
    const core::Result<void> cleared = db->transaction([db] {
        return db->exec("DELETE FROM history; DELETE FROM history_counts; DELETE FROM history_focus_runs;"
                        " DELETE FROM history_days;");
    });
    if (!cleared) {
        core::log::warning(LOG, "cannot clear the focus history: " + cleared.error().message);
        return false;
    }
    changed.notify();
    return true;
}

}  // namespace budtick::storage
