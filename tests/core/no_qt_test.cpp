/*
 * Reads the files under the core source directory line by line and fails for an include whose
 * target begins like a Qt header name.
 */
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The core module stays plain C++: no Qt header anywhere under src/core.
TEST(core_layering_test, core_includes_no_qt_header)
{
    const std::filesystem::path core = std::filesystem::path(BUDTICK_SOURCE_DIR) / "src" / "core";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(core)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const auto include = line.find("#include");
            if (include == std::string::npos)
                continue;
            const auto open = line.find_first_of("<\"", include);
            // Two characters decide: <QString> gives "QS" and is reported, while <queue> gives
            // "qu" and passes.
            const std::string target = open == std::string::npos ? "" : line.substr(open + 1, 2);
            const bool qt = target.size() == 2
                && ((target[0] == 'Q' && std::isalpha(static_cast<unsigned char>(target[1]))) || target == "qt"
                    || target == "Qt");
            // EXPECT, not ASSERT, so one run lists all offending lines.
            EXPECT_FALSE(qt) << entry.path() << ":" << number << ": " << line;
        }
    }
    // Without this an empty directory would pass with nothing checked.
    EXPECT_GT(files, 0);
}

}  // namespace
