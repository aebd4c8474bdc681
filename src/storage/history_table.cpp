#include "history_table.h"

#include <string>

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

std::vector<core::LocalDay> HistoryTable::daysWithCompletedFocus()
{
    std::vector<core::LocalDay> days;
    Database* db = m_store.database();
    if (!db)
        return days;
    core::Result<Statement> query =
        db->prepare("SELECT DISTINCT day FROM history WHERE type = 'focus' AND outcome = 'completed' ORDER BY day;");
    if (!query) {
        readFailed("streaks", query.error());
        return days;
    }
    if (core::Result<void> read = query->run([&days](const Statement& row) { days.push_back(row.integer(0)); }); !read)
        readFailed("streaks", read.error());
    return days;
}

core::FocusCounts HistoryTable::focusCounts()
{
    core::FocusCounts counts;
    Database* db = m_store.database();
    if (!db)
        return counts;
    core::Result<Statement> query =
        db->prepare("SELECT outcome, COUNT(*) FROM history WHERE type = 'focus' AND outcome IN ('completed', 'skipped')"
                    " GROUP BY outcome;");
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

bool HistoryTable::clear()
{
    Database* db = m_store.database();
    if (!db || db->isReadOnly())
        return false;
    const core::Result<void> cleared = db->transaction([db] { return db->exec("DELETE FROM history;"); });
    if (!cleared) {
        core::log::warning(LOG, "cannot clear the focus history: " + cleared.error().message);
        return false;
    }
    changed.notify();
    return true;
}

}  // namespace budtick::storage
