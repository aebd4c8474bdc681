/*
 * Checks how the updater recognizes an installer by its bytes, takes one out of a ZIP archive,
 * tells how the running program was installed, and builds the command lines for Windows
 * installers. makeZip builds real archives in memory with libzip, and the extraction tests feed
 * them to firstInstallerInZip whole, cut short or with changed bytes. SETUP is the payload that
 * must come back unchanged, and README stands beside it as the wrong answer. The AppImage test
 * instead lays out a small folder tree on disk.
 */
#include "updater/installer.h"

#include <cstdio>
#include <utility>

#include <zip.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace budtick::updater {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// One archive member for makeZip. A name that ends in '/' becomes a folder, and its data and
// method are then ignored.
struct Entry {
    std::string name;
    Bytes data;
    zip_int32_t method = ZIP_CM_DEFLATE;
};

// An archive written by libzip into memory.
Bytes makeZip(const std::vector<Entry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's own reference to the source, so this extra one keeps the
    // buffer alive to be read back below.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const Entry& entry : entries) {
        zip_int64_t index = -1;
        // back() needs a name with at least one character.
        if (entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // libzip does not copy these bytes, and the final 0 tells it not to free them. They
            // are read at zip_close, so entries must stay alive until then.
            zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_RAW);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.method, 0);
        }
        EXPECT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
    }
    // The archive is really written here: the entries are compressed into buffer and the archive
    // handle is released.
    EXPECT_EQ(zip_close(archive), 0);

    Bytes bytes;
    EXPECT_EQ(zip_source_open(buffer), 0);
    // The position at the end is the archive's size. Without the seek back to the start, the read
    // would find nothing left.
    zip_source_seek(buffer, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    EXPECT_EQ(zip_source_read(buffer, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
    zip_source_close(buffer);
    // Releases the reference kept above, once the bytes have been copied out.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// Different enough from the other entries that a wrong pick shows.
const Bytes SETUP = bytesOf("MZ\x90 setup of Budtick 0.4.0, long enough to be deflated: aaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const Bytes README = bytesOf("Read me first");

TEST(installer_test, detects_the_kind_by_the_first_bytes)
{
    // Bytes 8 to 10 mark the AppImage: 'A', 'I' and the type, 2 here. The 10-byte cut in the table
    // ends just before the type.
    Bytes elf = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 'A', 'I', 0x02, 0, 0, 0};
    Bytes plainElf = elf;
    plainElf[10] = 0x01;  // a type-1 AppImage (an ISO image) is not one we can install
    struct Case {
        Bytes bytes;
        InstallerKind kind;
    };
    // "PK" alone does not make a ZIP: the endings 05 06 and 07 08 are accepted while 01 02 is not.
    // The MSI mark must be complete, so its first seven bytes without the eighth give Unknown.
    // Empty input is a valid question with the same answer.
    const Case cases[] = {
        {makeZip({{"setup.exe", SETUP}}), InstallerKind::Zip},
        {{'P', 'K', 0x05, 0x06, 0, 0}, InstallerKind::Zip},
        {{'P', 'K', 0x07, 0x08, 0, 0}, InstallerKind::Zip},
        {SETUP, InstallerKind::Exe},
        {{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0}, InstallerKind::Msi},
        {elf, InstallerKind::AppImage},
        {plainElf, InstallerKind::Unknown},
        {Bytes(elf.begin(), elf.begin() + 10), InstallerKind::Unknown},  // cut before the magic ends
        {{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}, InstallerKind::Unknown},
        {{'P', 'K', 0x01, 0x02}, InstallerKind::Unknown},
        {{'M'}, InstallerKind::Unknown},
        {{}, InstallerKind::Unknown},
        {bytesOf("<html>404</html>"), InstallerKind::Unknown},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(detectInstaller(cases[i].bytes), cases[i].kind) << "case " << i;
}

TEST(installer_test, an_appimage_is_ours_only_when_this_program_runs_from_its_mount)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(::testing::TempDir()) / "budtick-appimage";
    // A failed assertion returns before the clean-up at the end, so a previous run may have left
    // this folder behind.
    fs::remove_all(root);
    fs::create_directories(root / "mount" / "usr" / "bin");
    fs::create_directories(root / "elsewhere");
    const fs::path image = root / "Budtick.AppImage";
    const fs::path other = root / "Other.AppImage";
    const fs::path plainElf = root / "plain";
    const auto write = [](const fs::path& file, std::string bytes) { std::ofstream(file, std::ios::binary) << bytes; };
    // The length 11 is passed because the text contains a zero byte, where a conversion from a
    // plain C string would stop. The literal is split because E and A are hex digits and would
    // otherwise be read as part of the escapes before them.
    const std::string appImageHead("\x7F"
                                   "ELF\x02\x01\x01\x00"
                                   "AI\x02",
                                   11);
    write(image, appImageHead + "rest");
    write(other, appImageHead + "another program");
    write(plainElf,
          std::string("\x7F"
                      "ELF\x02\x01\x01\x00\x00\x00\x00",
                      11));
    write(root / "mount" / "usr" / "bin" / "budtick", "");
    write(root / "elsewhere" / "budtick", "");
    const fs::path mountedSelf = root / "mount" / "usr" / "bin" / "budtick";

    // The arguments are the values of APPIMAGE and APPDIR and the path of the running program.
    // They are passed in, so the test does not have to change its own environment.
    const core::Result<fs::path> ours = runningAppImage(image.string(), (root / "mount").string(), mountedSelf);
    ASSERT_TRUE(ours) << ours.error().message;
    // Compared in canonical form, since the temporary folder may itself be reached through a
    // symbolic link.
    EXPECT_EQ(*ours, fs::canonical(image));

    struct Case {
        std::string appImage;
        std::string appDir;
        fs::path self;
        std::string error;
    };
    // In the last two cases the mount and the program path are good, so only the image can be at
    // fault. A file without the AppImage mark and a file that does not exist give the same
    // wording.
    const Case refused[] = {
        {"", "", mountedSelf, "it was not started from an AppImage"},
        {other.string(), "", mountedSelf, "APPIMAGE names " + other.string() + " but APPDIR is not set"},
        // Started from inside another image: both variables are that image's.
        {other.string(), (root / "mount").string(), root / "elsewhere" / "budtick",
         "APPIMAGE names " + other.string() + ", but this program does not run from that image's mount"},
        {other.string(), (root / "mount-gone").string(), mountedSelf,
         "APPIMAGE names " + other.string() + ", but this program does not run from that image's mount"},
        {plainElf.string(), (root / "mount").string(), mountedSelf,
         "APPIMAGE names " + plainElf.string() + ", which is not an AppImage"},
        {(root / "missing").string(), (root / "mount").string(), mountedSelf,
         "APPIMAGE names " + (root / "missing").string() + ", which is not an AppImage"},
    };
    for (const Case& c : refused) {
        const core::Result<fs::path> found = runningAppImage(c.appImage, c.appDir, c.self);
        ASSERT_FALSE(found) << c.appImage;
        EXPECT_EQ(found.error().message, c.error);
    }
    fs::remove_all(root);
}

TEST(installer_test, only_a_program_under_usr_is_the_package_managers)
{
    // The second path climbs out of /usr/lib/budtick and ends at /usr/bin/budtick, so ".." must be
    // resolved before judging. The last one has a usr folder that is not at the root and does not
    // count. The test creates none of these files, so the answer must come from the path alone.
    const struct {
        const char* program;
        bool packaged;
    } cases[] = {
        {"/usr/bin/budtick", true},
        {"/usr/lib/budtick/../../bin/budtick", true},
        {"/usr/local/bin/budtick", false},  // installed by hand
        {"/opt/budtick/bin/budtick", false},
        {"/home/user/budtick/build-release/src/app/budtick", false},
        {"/home/user/usr/bin/budtick", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(installedByPackage(c.program), c.packaged) << c.program;
}

TEST(installer_test, takes_the_first_exe_or_msi_in_directory_order)
{
    // The fourth entry has to win: README.txt and setup.exe.txt have the wrong ending, bin/ is a
    // folder, and setup.exe comes later. The upper-case .MSI shows that letter case is ignored.
    auto extracted = firstInstallerInZip(makeZip({
        {"README.txt", README},
        {"bin/", {}},
        {"setup.exe.txt", README},
        {"bin/Budtick_0.4.0_x64_en-US.MSI", SETUP},
        {"setup.exe", README, ZIP_CM_STORE},
    }));
    ASSERT_TRUE(extracted) << extracted.error().message;
    EXPECT_EQ(extracted->name, "bin/Budtick_0.4.0_x64_en-US.MSI");
    // The kind follows the entry's name and not its content: SETUP begins with "MZ", which
    // detectInstaller reports as Exe.
    EXPECT_EQ(extracted->kind, InstallerKind::Msi);
    EXPECT_EQ(extracted->bytes, SETUP);

    // Stored and deflated entries take different ways through libzip but must give the same bytes.
    for (zip_int32_t method : {ZIP_CM_STORE, ZIP_CM_DEFLATE}) {
        extracted = firstInstallerInZip(makeZip({{"Setup.Exe", SETUP, method}}));
        ASSERT_TRUE(extracted) << extracted.error().message;
        EXPECT_EQ(extracted->kind, InstallerKind::Exe);
        EXPECT_EQ(extracted->bytes, SETUP);
    }
}

TEST(installer_test, refuses_archives_that_would_leave_the_extraction_folder)
{
    // Backslashes and drive letters are refused whatever system the test runs on, even where
    // "..\\setup.exe" would be an ordinary file name. Any of these colons is enough for a refusal,
    // whether after a drive letter or before a stream name. "bin/.." is refused too, although it
    // resolves to the folder itself.
    for (const char* name :
         {"../setup.exe", "bin/../../setup.exe", "..\\setup.exe", "bin\\..\\..\\setup.exe", "/tmp/setup.exe",
          "\\Windows\\setup.exe", "C:/setup.exe", "c:setup.exe", "setup.exe:stream", "..", "bin/.."}) {
        auto extracted = firstInstallerInZip(makeZip({{name, SETUP}}));
        ASSERT_FALSE(extracted) << name;
        EXPECT_NE(extracted.error().message.find("leaves the folder"), std::string::npos) << extracted.error().message;
    }
    // Also when the unsafe entry is not the installer itself.
    EXPECT_FALSE(firstInstallerInZip(makeZip({{"setup.exe", SETUP}, {"../../.bashrc", README}})));
    // Dots that are not a ".." component are fine.
    EXPECT_TRUE(firstInstallerInZip(makeZip({{"..setup/x..y/.../setup.exe", SETUP}})));
}

TEST(installer_test, refuses_archives_without_a_good_installer)
{
    struct Case {
        Bytes zip;
        std::uint64_t maxBytes;
        const char* error;
    };
    // Stored without compression, so the payload stands in the archive byte for byte and the
    // search below can find it.
    Bytes corrupted = makeZip({{"setup.exe", SETUP, ZIP_CM_STORE}});
    auto stored = std::search(corrupted.begin(), corrupted.end(), SETUP.begin(), SETUP.end());
    ASSERT_NE(stored, corrupted.end());
    stored[10] ^= 0x20;  // the CRC-32 no longer matches
    // A folder named "setup.exe/" is no installer in spite of its ending. An archive without
    // entries is valid and fails only for lack of an installer, while no bytes at all are not an
    // archive. The last case sets the limit one byte below the payload's size.
    const Case cases[] = {
        {makeZip({{"README.txt", README}, {"setup.exe/", {}}}), MAX_INSTALLER_BYTES, "no .exe or .msi"},
        {{'P', 'K', 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         MAX_INSTALLER_BYTES,
         "no .exe or .msi"},  // an empty archive
        {bytesOf("PK\x03\x04 but nothing else"), MAX_INSTALLER_BYTES, "not a valid ZIP archive"},
        {{}, MAX_INSTALLER_BYTES, "not a valid ZIP archive"},
        {corrupted, MAX_INSTALLER_BYTES, "CRC"},
        {makeZip({{"setup.exe", SETUP}}), SETUP.size() - 1, "larger than"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto extracted = firstInstallerInZip(cases[i].zip, cases[i].maxBytes);
        ASSERT_FALSE(extracted) << "case " << i;
        EXPECT_NE(extracted.error().message.find(cases[i].error), std::string::npos)
            << "case " << i << " gave: " << extracted.error().message;
    }
    // The limit is inclusive: exactly SETUP.size() bytes pass, and one byte less is refused in the
    // table above.
    EXPECT_TRUE(firstInstallerInZip(makeZip({{"setup.exe", SETUP}}), SETUP.size()));
}

// Damaged downloads must be refused, never read out of bounds: every cut and every changed byte
// of a small archive either fails or still yields exactly the installer.
TEST(installer_test, damaged_archives_fail_cleanly)
{
    for (zip_int32_t method : {ZIP_CM_STORE, ZIP_CM_DEFLATE}) {
        const Bytes zip = makeZip({{"a.txt", README}, {"setup.exe", SETUP, method}});
        for (std::size_t length = 0; length < zip.size(); ++length) {
            // The span looks into zip without copying it. Lengths run from 0 to one byte short of
            // the whole, so each input here really is cut.
            auto extracted = firstInstallerInZip(std::span(zip).first(length));
            if (extracted) {
                EXPECT_EQ(extracted->bytes, SETUP) << "cut at " << length;
            }
        }
        for (std::size_t at = 0; at < zip.size(); ++at) {
            // These flip the lowest bit, the highest bit and all eight bits. None of them is zero,
            // so the byte really changes.
            for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
                // A fresh copy each time keeps the damage to a single byte.
                Bytes damaged = zip;
                damaged[at] ^= mask;
                auto extracted = firstInstallerInZip(damaged);
                // Success is allowed, because the changed byte may not matter to the installer
                // entry. Success with different bytes is not.
                if (extracted) {
                    EXPECT_EQ(extracted->bytes, SETUP) << "byte " << at << " ^ " << int(mask);
                }
            }
        }
    }
}

TEST(installer_test, command_lines_for_exe_and_msi_installers)
{
    using Strings = std::vector<std::string>;
    const Strings arguments = {"--minimized", "two words"};
    // The caller's arguments follow /ARGS as separate elements, so "two words" stays one argument
    // without quotes. /ARGS is there even when nothing follows it.
    EXPECT_EQ(exeInstallerArguments(arguments), (Strings{"/P", "/R", "/UPDATE", "/ARGS", "--minimized", "two words"}));
    EXPECT_EQ(exeInstallerArguments({}), (Strings{"/P", "/R", "/UPDATE", "/ARGS"}));

    // The second argument is the Windows folder. With it msiexec is named by its full path under
    // System32; with nullopt, as below, only the bare program name is given.
    Command msi = msiCommand("C:\\Temp\\budtick-update.msi", std::string("C:\\Windows"), arguments);
    EXPECT_EQ(msi.program, "C:\\Windows\\System32\\msiexec.exe");
    // Unlike the exe case, the arguments are joined with spaces into one quoted property value,
    // and that is a single element of the command.
    EXPECT_EQ(msi.arguments,
              (Strings{"/i", "C:\\Temp\\budtick-update.msi", "/passive", "/promptrestart", "AUTOLAUNCHAPP=True",
                       "LAUNCHAPPARGS=\"--minimized two words\""}));
    msi = msiCommand("p.msi", std::nullopt, {});
    EXPECT_EQ(msi.program, "msiexec.exe");
    // The property is still passed without arguments, as an empty quoted value.
    EXPECT_EQ(msi.arguments.back(), "LAUNCHAPPARGS=\"\"");
}

}  // namespace
}  // namespace budtick::updater
