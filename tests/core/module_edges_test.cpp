#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The layering of the tree, checked against the one table that describes it: the module table of
// docs/ARCHITECTURE.md. Each top-level folder of src/ is a module, built as the target
// budtick_<module>, its code in the namespace budtick::<module>; it may include, link and name
// only the modules its row lists, and use only the Qt modules and system libraries named there.

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE = BUDTICK_SOURCE_DIR;

struct Module {
    std::set<std::string> qt;  // Qt modules it may include ("QtCore", "QtWidgets", …)
    std::set<std::string> system;  // system facilities it may use (see FACILITIES)
    std::set<std::string> uses;  // modules it may use
};

// The words of a table cell: `a`, `b` → {a, b}; "—" → {}.
std::set<std::string> words(const std::string& cell)
{
    std::set<std::string> result;
    static const std::regex word("[A-Za-z_][A-Za-z0-9_]*");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), word); it != std::sregex_iterator(); ++it)
        result.insert(it->str());
    return result;
}

// The rows after the marker line, up to the first line that is not part of the table.
std::map<std::string, Module> readTable()
{
    std::ifstream in(SOURCE / "docs" / "ARCHITECTURE.md");
    std::string line;
    while (std::getline(in, line) && line.find("<!-- module table") == std::string::npos) {
    }
    std::map<std::string, Module> modules;
    int row = 0;
    while (std::getline(in, line) && line.rfind('|', 0) == 0) {
        if (++row <= 2)
            continue;  // the header and its rule
        std::vector<std::string> cells;
        std::stringstream split(line.substr(1));
        for (std::string cell; std::getline(split, cell, '|');)
            cells.push_back(cell);
        if (cells.size() < 5) {
            ADD_FAILURE() << "a module row needs module | what it holds | Qt | system | may use: " << line;
            continue;
        }
        const std::set<std::string> name = words(cells[0]);
        if (name.size() != 1) {
            ADD_FAILURE() << "one module name per row: " << line;
            continue;
        }
        modules[*name.begin()] = Module{words(cells[2]), words(cells[3]), words(cells[4])};
    }
    return modules;
}

// What each system facility of the table looks like in a source file: words one of which every
// use holds, which rule out most lines cheaply, and the pattern itself.
struct Facility {
    std::vector<std::string> hints;
    std::regex pattern;

    [[nodiscard]] bool usedIn(const std::string& line) const
    {
        return std::any_of(hints.begin(), hints.end(),
                           [&line](const std::string& hint) { return line.find(hint) != std::string::npos; })
            && std::regex_search(line, pattern);
    }
};

const std::map<std::string, Facility>& facilities()
{
    static const std::map<std::string, Facility> patterns = {
        {"sqlite", {{"sqlite3"}, std::regex(R"(#include\s*<sqlite3\.h>|\bsqlite3_)")}},
        {"curl", {{"curl"}, std::regex(R"(#include\s*<curl/|\bcurl_)")}},
        {"threads", {{"thread"}, std::regex(R"(std::j?thread\b|#include\s*<thread>|\bpthread_create\b)")}},
        {"processes", {{"posix_spawn", "fork", "execv"}, std::regex(R"(\bposix_spawn|\bfork\s*\(|\bexecv)")}},
        {"sockets", {{"#include"}, std::regex(R"(#include\s*<(sys/socket|netinet/[a-z]+|arpa/inet)\.h>)")}},
        {"sodium", {{"sodium"}, std::regex(R"(#include\s*<sodium\.h>)")}},
        {"zip", {{"zip"}, std::regex(R"(#include\s*<zip\.h>)")}},
        {"mpg123", {{"mpg123"}, std::regex(R"(#include\s*<mpg123\.h>)")}},
        {"rlottie", {{"rlottie"}, std::regex(R"(#include\s*<rlottie\.h>)")}},
        {"dlopen", {{"dlopen"}, std::regex(R"(\bdlopen\s*\()")}},
        {"xcb", {{"xcb"}, std::regex(R"(#include\s*<xcb/)")}},
        {"dbus", {{"dbus"}, std::regex(R"(#include\s*<dbus/)")}},
    };
    return patterns;
}

// The Qt module a header belongs to (the folder of Qt's include tree that holds it), or "" when it
// is no Qt header. Without Qt on the machine, every Q… header counts as QtCore.
std::string qtModuleOf(const std::string& header)
{
    if (header.rfind("Qt", 0) == 0 && header.find('/') != std::string::npos)
        return header.substr(0, header.find('/'));  // <QtWidgets/QtWidgets>
    if (header.size() < 2 || header[0] != 'Q' || !std::isalpha(static_cast<unsigned char>(header[1]))
        || header.find('.') != std::string::npos)
        return "";
    static std::map<std::string, std::string> known;
    if (const auto it = known.find(header); it != known.end())
        return it->second;
    std::string module = "QtCore";
    const fs::path root = BUDTICK_QT_INCLUDE_DIR;
    if (!root.empty()) {
        for (const auto& folder : fs::directory_iterator(root)) {
            if (folder.is_directory() && fs::exists(folder.path() / header))
                module = folder.path().filename().string();
        }
    }
    return known[header] = module;
}

struct SourceFile {
    fs::path path;
    std::string module;
    std::string text;
};

std::vector<SourceFile> sources()
{
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE / "src")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".in"))
            continue;
        const std::string relative = fs::relative(entry.path(), SOURCE / "src").generic_string();
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        files.push_back({entry.path(), relative.substr(0, relative.find('/')), text.str()});
    }
    return files;
}

class module_edges_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_modules = new std::map<std::string, Module>(readTable()); }
    static void TearDownTestSuite() { delete s_modules; }

    static const Module* find(const std::string& name)
    {
        const auto it = s_modules->find(name);
        return it == s_modules->end() ? nullptr : &it->second;
    }

    static std::map<std::string, Module>* s_modules;
};

std::map<std::string, Module>* module_edges_test::s_modules = nullptr;

TEST_F(module_edges_test, every_folder_of_src_is_a_module_of_the_table_and_every_module_a_folder)
{
    ASSERT_FALSE(s_modules->empty()) << "no module table in docs/ARCHITECTURE.md";
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(SOURCE / "src")) {
        if (entry.is_directory())
            folders.insert(entry.path().filename().string());
    }
    std::set<std::string> listed;
    for (const auto& [name, module] : *s_modules) {
        listed.insert(name);
        for (const std::string& used : module.uses)
            EXPECT_TRUE(s_modules->contains(used)) << name << " may use " << used << ", which is no module";
        for (const std::string& facility : module.system)
            EXPECT_TRUE(facilities().contains(facility)) << name << ": no such system facility: " << facility;
    }
    EXPECT_EQ(folders, listed);
}

// Including a header of another module is an edge; so is linking its target.
TEST_F(module_edges_test, modules_include_and_link_only_the_modules_they_may_use)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
    int edges = 0;
    for (const SourceFile& file : sources()) {
        const Module* from = find(file.module);
        ASSERT_NE(from, nullptr) << file.path;
        std::istringstream lines(file.text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include) || match[1] == file.module || !find(match[1]))
                continue;
            ++edges;
            EXPECT_TRUE(from->uses.contains(match[1]))
                << file.path << ":" << number << ": " << file.module << " includes " << match[1];
        }
    }
    EXPECT_GT(edges, 0);

    static const std::regex target(R"(\bbudtick_([a-z_]+)\b)");
    static const std::regex definition(R"(add_library\(\s*(budtick_[a-z_]+))");
    for (const auto& [name, module] : *s_modules) {
        std::ifstream in(SOURCE / "src" / name / "CMakeLists.txt");
        std::stringstream text;
        text << in.rdbuf();
        const std::string cmake = text.str();
        EXPECT_NE(cmake.find("add_library(budtick_" + name + " "), std::string::npos)
            << "src/" << name << " builds no target budtick_" << name;
        // The module's own helper targets (an object library of resources, say) are its own.
        std::set<std::string> own;
        for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), definition); it != std::sregex_iterator(); ++it)
            own.insert((*it)[1]);
        for (auto it = std::sregex_iterator(cmake.begin(), cmake.end(), target); it != std::sregex_iterator(); ++it) {
            const std::string linked = (*it)[1];
            if (linked == name || linked == "config" || own.contains("budtick_" + linked))
                continue;
            if (find(linked)) {
                EXPECT_TRUE(module.uses.contains(linked))
                    << "src/" << name << "/CMakeLists.txt links budtick_" << linked;
            }
        }
    }
}

TEST_F(module_edges_test, code_lives_in_its_modules_namespace_and_names_only_the_modules_it_may_use)
{
    static const std::regex opened(R"(^\s*namespace\s+budtick::([a-z_]+))");
    for (const SourceFile& file : sources()) {
        const Module* module = find(file.module);
        ASSERT_NE(module, nullptr) << file.path;
        bool anyOpened = false;
        bool ownOpened = false;
        std::istringstream lines(file.text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, opened))
                continue;
            anyOpened = true;
            const std::string name = match[1];
            if (name == file.module) {
                ownOpened = true;
                continue;
            }
            // Forward declarations of what the module uses; nothing of its own elsewhere.
            EXPECT_TRUE(module->uses.contains(name))
                << file.path << ":" << number << ": " << file.module << " opens budtick::" << name;
        }
        if (anyOpened) {
            EXPECT_TRUE(ownOpened) << file.path << " defines nothing in budtick::" << file.module;
        }
    }
}

TEST_F(module_edges_test, modules_use_only_their_qt_modules_and_system_libraries)
{
    static const std::regex angled(R"(^\s*#\s*include\s*<([^>]+)>)");
    int qtIncludes = 0;
    for (const SourceFile& file : sources()) {
        const Module* module = find(file.module);
        ASSERT_NE(module, nullptr) << file.path;
        std::istringstream lines(file.text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            std::smatch match;
            if (line.find("#") != std::string::npos && std::regex_search(line, match, angled)) {
                const std::string qt = qtModuleOf(match[1]);
                if (!qt.empty()) {
                    ++qtIncludes;
                    EXPECT_TRUE(module->qt.contains(qt))
                        << file.path << ":" << number << ": " << file.module << " includes a header of " << qt;
                }
            }
            if (line.find("//") != std::string::npos && line.find("//") < line.find_first_not_of(" \t") + 1)
                continue;  // a comment line
            for (const auto& [facility, use] : facilities()) {
                if (use.usedIn(line)) {
                    EXPECT_TRUE(module->system.contains(facility))
                        << file.path << ":" << number << ": " << file.module << " uses " << facility << ": " << line;
                }
            }
        }
    }
    EXPECT_GT(qtIncludes, 0);
}

}  // namespace
