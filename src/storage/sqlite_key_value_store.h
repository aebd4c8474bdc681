#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/key_value_store.h"
#include "core/result.h"

namespace budtick::storage {

class Database;

/// The persisted entries: the table entries(key TEXT PRIMARY KEY, value TEXT NOT NULL) of the
/// state database. Each commit is one transaction, so a killed process loses nothing that a
/// returned save stored and never leaves half of an operation's writes; a second running copy
/// cannot corrupt the file. A lock held by another copy delays a save by at most
/// `BUSY_TIMEOUT_MS` before the text is kept pending.
class SqliteKeyValueStore final : public core::KeyValueStore {
public:
    static constexpr int BUSY_TIMEOUT_MS = 50;

    /// Opens (and creates) the database now, or says why it cannot.
    [[nodiscard]] static core::Result<std::unique_ptr<SqliteKeyValueStore>> open(const std::filesystem::path& file);
    /// Opens the database now if it can, and otherwise tries again on the retry timer until it
    /// can (logging one warning now and one info line when it opens), creating its folder as
    /// needed. Until then reads find only what was written since, and nothing is saved: when it
    /// opens, the entries' owners load what it holds first (see `KeyValueStore::openedLate`).
    [[nodiscard]] static std::unique_ptr<SqliteKeyValueStore> openWhenPossible(const std::filesystem::path& file);
    /// Opens an existing database to read its entries, as another running copy may be using it:
    /// nothing is created, migrated or saved (a write stays pending in memory).
    [[nodiscard]] static core::Result<std::unique_ptr<SqliteKeyValueStore>>
    openForReading(const std::filesystem::path& file);
    ~SqliteKeyValueStore() override;

    [[nodiscard]] bool isOpen() const;
    /// The connection, for the other tables of the file (the history); null until it is open.
    [[nodiscard]] Database* database();

protected:
    core::Result<void> commit(const Entries& entries, const std::vector<core::HistoryRecord>& history) override;
    core::Result<std::optional<std::string>> readCommitted(std::string_view key) override;
    core::Result<void> openLate() override;

private:
    struct Connection;
    SqliteKeyValueStore(std::filesystem::path file, bool createFolder, bool readOnly = false);
    core::Result<void> ensureOpen();

    std::filesystem::path m_file;
    bool m_createFolder;
    bool m_readOnly;
    std::unique_ptr<Connection> m_connection;  // null until the database is open
};

}  // namespace budtick::storage
