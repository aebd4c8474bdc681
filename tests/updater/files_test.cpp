/*
 * Checks against a real folder on disk that the updater's two file writers give the right bytes,
 * names and permission bits, and that a failed write leaves nothing new behind. The fixture makes
 * a temporary folder before the test body and removes it afterwards. A test calls a writer and
 * then inspects the result through the fixture's helpers, which read the disk directly instead of
 * going through the code under test.
 */
#include "updater/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace budtick::updater {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A fresh folder per test, removed afterwards.
class files_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // pattern holds the real folder name only after the call.
        std::string pattern = (fs::temp_directory_path() / "budtick-files-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    static Bytes contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as
        // empty bytes, not as an error.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static mode_t permissions(const fs::path& path)
    {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        // The mask drops the file type and keeps the permission, set-id and sticky bits.
        return info.st_mode & 07777;
    }
    // "budtick-update-<16 lower-case hex digits>.<extension>"
    static bool isUpdateName(const std::string& path, const std::string& extension)
    {
        const std::string name = fs::path(path).filename().string();
        const std::string prefix = "budtick-update-";
        // For "exe" the length must be 15 + 16 + 1 + 3 = 35, and the first character that is not a
        // hex digit must be the dot at index 31.
        return name.size() == prefix.size() + 16 + 1 + extension.size() && name.starts_with(prefix)
            && name.ends_with('.' + extension)
            && name.find_first_not_of("0123456789abcdef", prefix.size()) == prefix.size() + 16;
    }
    std::set<std::string> names() const
    {
        std::set<std::string> found;
        // Hidden files are listed too, so a leftover temporary file would show up whatever its
        // name.
        for (const auto& entry : fs::directory_iterator(m_folder))
            found.insert(entry.path().filename().string());
        return found;
    }

    fs::path m_folder;
    const Bytes m_installer = {'M', 'Z', 0, 1, 2, 3, 0xFF};
};

TEST_F(files_test, new_private_files_get_fresh_names_and_only_the_users_permissions)
{
    auto first = writeNewPrivateFile(m_folder.string(), "exe", m_installer);
    auto second = writeNewPrivateFile(m_folder.string() + "/", "msi", Bytes{});
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(second) << second.error().message;

    EXPECT_EQ(fs::path(*first).parent_path(), m_folder);
    EXPECT_TRUE(isUpdateName(*first, "exe")) << *first;
    EXPECT_TRUE(isUpdateName(*second, "msi")) << *second;
    EXPECT_EQ(contents(*first), m_installer);
    EXPECT_EQ(contents(*second), Bytes{});
    EXPECT_EQ(permissions(*first), 0600u);
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(files_test, new_private_file_failures_carry_the_reason)
{
    auto missing = writeNewPrivateFile((m_folder / "gone").string(), "exe", m_installer);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("No such file or directory"), std::string::npos) << missing.error().message;
    EXPECT_NE(missing.error().message.find((m_folder / "gone").string()), std::string::npos);

    // An extension with slashes in it would change where the path leads, so it is refused, and the
    // folder must still be empty.
    EXPECT_FALSE(writeNewPrivateFile(m_folder.string(), "../../x", m_installer));
    EXPECT_TRUE(names().empty());
}

TEST_F(files_test, replacing_writes_the_new_bytes_and_mode_and_leaves_nothing_beside)
{
    fs::path appImage = m_folder / "Budtick.AppImage";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its mode is changed.
    std::ofstream(appImage) << "old version";
    fs::permissions(appImage, fs::perms::owner_all);

    // fchmod, not the mode given at creation: a strict umask must not narrow the result.
    mode_t previous = ::umask(077);
    auto replaced = replaceFileAtomically(appImage.string(), m_installer);
    ::umask(previous);
    // Checked only once the umask is back: it belongs to the whole process, and an early return
    // would leave it strict for later tests.
    ASSERT_TRUE(replaced) << replaced.error().message;
    EXPECT_EQ(contents(appImage), m_installer);
    // The old file had 0700, and 0755 under umask 077 would also shrink to 0700, so this value
    // proves that neither the old mode nor the umask decides.
    EXPECT_EQ(permissions(appImage), 0755u);
    EXPECT_EQ(names(), std::set<std::string>{"Budtick.AppImage"});

    // A file that did not exist yet is made.
    ASSERT_TRUE(replaceFileAtomically((m_folder / "new").string(), m_installer, 0700));
    EXPECT_EQ(permissions(m_folder / "new"), 0700u);
}

TEST_F(files_test, a_failed_replacement_leaves_the_target_untouched)
{
    // A folder in the file's place cannot be renamed over.
    fs::path target = m_folder / "Budtick.AppImage";
    fs::create_directory(target);
    std::ofstream(target / "keep") << "kept";
    auto replaced = replaceFileAtomically(target.string(), m_installer);
    ASSERT_FALSE(replaced);
    EXPECT_NE(replaced.error().message.find("cannot replace " + target.string()), std::string::npos)
        << replaced.error().message;
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(contents(target / "keep"), (Bytes{'k', 'e', 'p', 't'}));
    EXPECT_EQ(names(), std::set<std::string>{"Budtick.AppImage"});  // the new file is gone again

    auto missingFolder = replaceFileAtomically((m_folder / "gone" / "Budtick.AppImage").string(), m_installer);
    ASSERT_FALSE(missingFolder);
    EXPECT_NE(missingFolder.error().message.find("No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace budtick::updater
