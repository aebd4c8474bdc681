#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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
            const std::string target = open == std::string::npos ? "" : line.substr(open + 1, 2);
            const bool qt = target.size() == 2
                && ((target[0] == 'Q' && std::isalpha(static_cast<unsigned char>(target[1]))) || target == "qt"
                    || target == "Qt");
            EXPECT_FALSE(qt) << entry.path() << ":" << number << ": " << line;
        }
    }
    EXPECT_GT(files, 0);
}

// The module an include or a source file belongs to, from its path below src/: the widget kit
// counts apart from the views that use it.
std::string moduleOf(const std::string& path)
{
    if (path.rfind("views/kit/", 0) == 0)
        return "kit";
    return path.substr(0, path.find('/'));
}

// Dependence points one way only: app → views → sync → face and kit → style → core, and
// platform → core. The mini window lives in sync and uses the face and the kit; the timer page
// opens it.
TEST(core_layering_test, modules_include_only_the_modules_below_them)
{
    const std::map<std::string, std::set<std::string>> allowed = {
        {"core", {}},
        {"platform", {"core"}},
        {"style", {"core"}},
        {"face", {"core", "style"}},
        {"kit", {"core", "style"}},
        {"sync", {"core", "style", "face", "kit"}},
        {"views", {"core", "style", "face", "kit", "sync"}},
        {"app", {"core", "platform", "style", "face", "kit", "sync", "views"}},
    };
    const std::filesystem::path src = std::filesystem::path(BUDTICK_SOURCE_DIR) / "src";
    int includes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file())
            continue;
        const std::string from = moduleOf(std::filesystem::relative(entry.path(), src).generic_string());
        const auto rules = allowed.find(from);
        ASSERT_NE(rules, allowed.end()) << "a module the layering does not know: " << entry.path();
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.rfind("#include \"", 0) != 0)
                continue;
            const std::string target = line.substr(10, line.find('"', 10) - 10);
            const std::string to = moduleOf(target);
            // Paths that start with no module name are the module's own (relative) headers.
            if (to == from || !allowed.contains(to) || target.find('/') == std::string::npos)
                continue;
            ++includes;
            EXPECT_TRUE(rules->second.contains(to))
                << entry.path() << ":" << number << ": " << from << " includes " << to << ": " << line;
        }
    }
    EXPECT_GT(includes, 0);
}

}  // namespace
