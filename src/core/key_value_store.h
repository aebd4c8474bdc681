#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace budtick::core {

// Text entries under text keys. Both calls are synchronous: a write that returns true is
// committed, and a read right after it sees the new text.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    [[nodiscard]] virtual std::optional<std::string> read(std::string_view key) = 0;
    [[nodiscard]] virtual bool write(std::string_view key, std::string_view value) = 0;
};

class MemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<std::string> read(std::string_view key) override;
    bool write(std::string_view key, std::string_view value) override;

    [[nodiscard]] int writeCount() const { return m_writes; }
    [[nodiscard]] const std::map<std::string, std::string, std::less<>>& entries() const { return m_entries; }

private:
    std::map<std::string, std::string, std::less<>> m_entries;
    int m_writes = 0;
};

// The persisted store: SQLite in WAL mode, table entries(key TEXT PRIMARY KEY, value TEXT NOT
// NULL). Each write is its own transaction, so a killed process loses nothing that a returned
// write stored, and a second running copy cannot corrupt the file.
class SqliteKeyValueStore final : public KeyValueStore {
public:
    // Returns null and fills `error` when the database cannot be opened or prepared.
    [[nodiscard]] static std::unique_ptr<SqliteKeyValueStore> open(const std::filesystem::path& file,
                                                                   std::string* error = nullptr);
    ~SqliteKeyValueStore() override;

    SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
    SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

    std::optional<std::string> read(std::string_view key) override;
    bool write(std::string_view key, std::string_view value) override;

private:
    struct Private;
    explicit SqliteKeyValueStore(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

inline constexpr std::string_view STATE_DATABASE_FILE = "state.sqlite3";

}  // namespace budtick::core
