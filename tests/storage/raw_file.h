/*
 * Gives tests a plain SQLite connection to a state file, to read rows or run SQL without the
 * storage classes' migration and checks. The object owns its connection and closes it when
 * destroyed, so it cannot be copied.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace budtick::storage {

// The file as another program sees it, through SQLite alone.
class RawFile {
public:
    explicit RawFile(const std::filesystem::path& file)
    {
        // Without SQLITE_OPEN_CREATE, a missing file is not created by looking at it.
        sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawFile() { sqlite3_close(m_db); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Every row of `sql`, its columns as bytes.
    std::vector<std::vector<std::string>> rows(const char* sql) const
    {
        std::vector<std::vector<std::string>> result;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
        // stmt stays null when the SQL does not compile; the result is then empty and the failure
        // already recorded.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
                // The explicit length keeps zero bytes inside a value. NULL columns come out as
                // empty strings.
                row.emplace_back(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
            }
            result.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return result;
    }
    int userVersion() const { return std::stoi(rows("PRAGMA user_version;").at(0).at(0)); }
    void exec(const char* sql) const
    {
        // A failed assertion leaves exec() but not the calling test, which carries on.
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace budtick::storage
