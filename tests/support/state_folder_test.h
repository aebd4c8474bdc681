#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace budtick::testing {

// A fresh folder per test for its state.sqlite3, removed afterwards.
class StateFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path()
            / ("budtick-state-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    // The database and its WAL files, gone: a fresh installation.
    void resetDatabase()
    {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }

    [[nodiscard]] std::filesystem::path database() const { return m_dir / "state.sqlite3"; }
    [[nodiscard]] std::filesystem::path folder() const { return m_dir; }

    std::filesystem::path m_dir;
};

}  // namespace budtick::testing
