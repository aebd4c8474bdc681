/*
 * Checks that a signed download is stored, verified and put in place, and that failures clean up
 * after themselves. Each test gets a fresh temporary folder and a key pair of its own, and a fake
 * helper program plays the network, with the URL choosing its behaviour. A good download first
 * exists as a private temporary file and takes its final name only through replace(). The failing
 * cases share one folder, which must be empty again after each of them.
 */
#include "updater/download.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fetch/fake_fetch_pattern.h"
#include "signing_key.h"

namespace budtick::updater {
namespace {

namespace fs = std::filesystem;

// A view without a copy: the string has to outlive the span.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Downloads from the fake request helper into a fresh folder, signed by a key made here.
class download_test : public ::testing::Test, protected testing::SigningKey {
protected:
    // A failed assertion here keeps the test body from running. The public key goes through the
    // updater's own reader, so its text form is exercised as well.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "budtick-download-test-XXXXXX").string();
        // mkdtemp() replaces the X's in place, so it needs the string's writable buffer, and
        // `pattern` then holds the real folder name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        const core::Result<PublicKey> key = readPublicKey(publicKeyText());
        ASSERT_TRUE(key) << key.error().message;
        m_key = *key;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // With maxBytes at 0 the three-million-byte body below is accepted, so 0 sets no limit.
    [[nodiscard]] static HttpRequest request(const std::string& url, std::uint64_t maxBytes = 0)
    {
        HttpRequest request;
        request.url = url;
        request.helper = BUDTICK_FAKE_FETCH_HELPER;
        request.maxBytes = maxBytes;
        return request;
    }
    // Signs whatever data it is given, so a test can make a well-formed signature that belongs to
    // other content.
    [[nodiscard]] std::string signature(const std::string& data, const char* algorithm = "ED") const
    {
        return testing::base64(signatureFile(bytesOf(data), algorithm));
    }
    [[nodiscard]] std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_folder))
            found.insert(entry.path().filename().string());
        return found;
    }
    // The download's file while it is being written: its size and permissions.
    struct Seen {
        std::string name;
        std::uint64_t size = 0;
        mode_t mode = 0;
    };
    [[nodiscard]] std::vector<Seen> inFolder() const
    {
        std::vector<Seen> seen;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            // lstat() reports a link itself instead of its target. The mask drops the file type
            // bits: 0100600 becomes 0600. An entry that vanishes after being listed is skipped.
            struct stat info {};
            if (::lstat(entry.path().c_str(), &info) == 0)
                seen.push_back({entry.path().filename().string(), static_cast<std::uint64_t>(info.st_size),
                                static_cast<mode_t>(info.st_mode & 07777)});
        }
        return seen;
    }

    fs::path m_folder;
    PublicKey m_key;
};

TEST_F(download_test, the_body_goes_to_a_private_file_as_it_arrives_and_is_verified_before_it_is_put_in_place)
{
    const std::size_t size = 3'000'000;
    const std::string body = testing::fetchPattern(size);
    for (const char* algorithm : {"ED", "Ed"}) {
        SCOPED_TRACE(algorithm);
        // At every progress report the file holds what has come so far, and only the user may read it.
        std::vector<std::uint64_t> received;
        bool fileFollows = true;
        DownloadEvents events;
        events.progress = [&](std::uint64_t bytes, std::optional<std::uint64_t> total) {
            EXPECT_EQ(total, std::optional<std::uint64_t>(size));
            received.push_back(bytes);
            const std::vector<Seen> seen = inFolder();
            // Once false it stays false, so one bad report among many is still caught by the
            // single check after the download. The size matches only if the bytes reach the file
            // before they are reported.
            fileFollows = fileFollows && seen.size() == 1 && seen[0].size == bytes && seen[0].mode == 0600;
        };
        core::Result<VerifiedDownload> download =
            downloadVerified(request("fake:body/200/" + std::to_string(size) + "/length"), m_folder.string(),
                             "Budtick.AppImage", signature(body, algorithm), m_key, events);
        ASSERT_TRUE(download) << download.error().message;
        EXPECT_TRUE(fileFollows) << "the file did not grow with the download";
        // Several reports, the first below the full size, show that the body was handled in pieces
        // and not in one go at the end.
        ASSERT_GT(received.size(), 2U);
        EXPECT_LT(received.front(), size);
        EXPECT_EQ(received.back(), size);

        const std::string name = fs::path(download->path()).filename().string();
        EXPECT_TRUE(name.starts_with(".Budtick.AppImage.budtick-") && name.ends_with(".new")) << name;
        EXPECT_EQ(fs::path(download->path()).parent_path(), m_folder);
        const std::vector<Seen> seen = inFolder();
        ASSERT_EQ(seen.size(), 1U);
        EXPECT_EQ(seen[0].mode, 0600U) << "verified, but not yet put in place";

        const fs::path target = m_folder / "Budtick.AppImage";
        ASSERT_TRUE(download->replace(target.string()));
        std::ifstream in(target, std::ios::binary);
        // Compared inside EXPECT_TRUE so that a mismatch does not print three million bytes.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == body);
        EXPECT_EQ(names(), std::set<std::string>{"Budtick.AppImage"});
        // replace() also changes the mode: the file becomes executable, and readable by others,
        // only after it was verified.
        EXPECT_EQ(inFolder()[0].mode, 0755U);
        // The second algorithm needs an empty folder again, since the progress check expects
        // exactly one file.
        fs::remove(target);
    }
}

TEST_F(download_test, a_failed_download_leaves_nothing_behind)
{
    const std::string body = testing::fetchPattern(300'000);
    // Without an announced length the size limit cannot be checked up front; it has to be noticed
    // while the bytes arrive.
    const std::string url = "fake:body/200/300000/nolength";
    struct Case {
        const char* name;
        HttpRequest request;
        std::string signature;
        std::string error;  // a part of it
    };
    // The tampered cases carry a genuine signature from the right key, but over the body plus one
    // byte, so nothing except the content check can reject them. The 404 and helper cases have a
    // matching signature, so their errors come from the transfer itself.
    const Case cases[] = {
        {"tampered", request(url), signature(body + "x"), "does not verify"},
        {"tampered, legacy form", request(url), signature(body + "x", "Ed"), "does not verify"},
        {"over the limit", request(url, 100'000), signature(body), "more than the limit of 100000 bytes"},
        {"not found", request("fake:body/404/300/length"), signature(body), "the download failed with status 404"},
        {"no answer", request("fake:curl-failure"), signature(body), "the download failed: Failed to connect"},
        {"a helper that dies", request("fake:die-mid-answer"), signature(body), "killed by signal 9"},
        {"an unreadable signature", request(url), "not base64!", "not valid Base64"},
    };
    for (const Case& c : cases) {
        const core::Result<VerifiedDownload> download =
            downloadVerified(c.request, m_folder.string(), "Budtick.AppImage", c.signature, m_key);
        ASSERT_FALSE(download) << c.name;
        // Matches a part of the message, as the rest may hold details that vary.
        EXPECT_NE(download.error().message.find(c.error), std::string::npos)
            << c.name << ": " << download.error().message;
        EXPECT_TRUE(names().empty()) << c.name << ": a file was left behind";
    }
    // A folder that cannot take the file.
    const core::Result<VerifiedDownload> nowhere =
        downloadVerified(request(url), (m_folder / "gone").string(), "Budtick.AppImage", signature(body), m_key);
    // The subfolder was never created, and the download reports this as an error instead of
    // creating it.
    ASSERT_FALSE(nowhere);
    EXPECT_NE(nowhere.error().message.find("the download cannot be saved"), std::string::npos)
        << nowhere.error().message;
}

}  // namespace
}  // namespace budtick::updater
