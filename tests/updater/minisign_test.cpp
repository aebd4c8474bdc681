#include "updater/minisign.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sodium.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "signing_key.h"
#include "support/mapped_files.h"

namespace budtick::updater {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::base64;

// A signing key made here (testing::SigningKey), and the installer it signs.
class minisign_test : public ::testing::Test, protected testing::SigningKey {
protected:
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }

    // A helper that returns a value cannot use ASSERT, so a failed read is recorded and an empty
    // key returned, instead of dereferencing a result that holds an error.
    PublicKey publicKey() const
    {
        auto key = readPublicKey(publicKeyText());
        EXPECT_TRUE(key) << key.error().message;
        return key ? *key : PublicKey{};
    }

    // The first zero byte is at index 3 and the tampering test changes index 5, so code that
    // stopped at a zero would miss the change.
    const Bytes m_installer = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 0xFF, 0x10, 0x42};
};

TEST_F(minisign_test, public_key_reads_from_the_file_or_its_second_line)
{
    std::string file = publicKeyText();
    EXPECT_EQ(file.size(), 152u);  // the size of a real key file's Base64
    PublicKey key = publicKey();
    EXPECT_EQ(0, std::memcmp(key.keyId.data(), m_keyId, 8));
    EXPECT_EQ(0, std::memcmp(key.key.data(), m_publicKey, 32));

    Bytes line = {'E', 'd'};
    line.insert(line.end(), m_keyId, m_keyId + 8);
    line.insert(line.end(), m_publicKey, m_publicKey + 32);
    auto bare = readPublicKey(base64(line));
    ASSERT_TRUE(bare) << bare.error().message;
    EXPECT_EQ(bare->key, key.key);

    // In turn: not Base64, a file without its second line, a key line that decodes to 3 bytes, and
    // 42 bytes, the right length, that begin with "EE" instead of "Ed".
    for (const std::string& bad : {std::string("not base64!"), base64("untrusted comment: x\n"),
                                   base64("untrusted comment: x\nAAAA\n"), base64(Bytes(42, 'E'))})
        EXPECT_FALSE(readPublicKey(bad)) << bad;
}

TEST_F(minisign_test, good_signatures_verify_in_both_forms)
{
    for (const char* algorithm : {"Ed", "ED"}) {
        auto verified = verifySignature(m_installer, base64(signatureFile(m_installer, algorithm)), publicKey());
        EXPECT_TRUE(verified) << algorithm << ": " << verified.error().message;
    }
    // Windows line ends and a file without its last line break read the same.
    std::string file = signatureFile(m_installer, "ED");
    // The trusted comment was signed without a carriage return, so the reader has to drop it
    // before checking that signature, or this file would fail.
    std::string crlf;
    for (char c : file)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(verifySignature(m_installer, base64(crlf), publicKey()));
    EXPECT_TRUE(verifySignature(m_installer, base64(file.substr(0, file.size() - 1)), publicKey()));
}

TEST_F(minisign_test, tampering_is_refused)
{
    for (const char* algorithm : {"Ed", "ED"}) {
        SCOPED_TRACE(algorithm);
        Bytes flipped = m_installer;
        flipped[5] ^= 0x01;
        auto result = verifySignature(flipped, base64(signatureFile(m_installer, algorithm)), publicKey());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "the signature does not verify against the public key");

        // The same file, with its trusted comment changed after signing.
        std::string file = signatureFile(m_installer, algorithm, "timestamp:1767225600");
        // Both stamps are 20 characters long, so the layout stays the same. The installer's own
        // signature still holds; what breaks is the second one, made over that signature followed
        // by the comment.
        file.replace(file.find("timestamp:1767225600"), 20, "timestamp:1893456000");
        result = verifySignature(m_installer, base64(file), publicKey());
        ASSERT_FALSE(result);
        EXPECT_NE(result.error().message.find("trusted comment does not verify"), std::string::npos);
    }
}

TEST_F(minisign_test, another_key_is_refused)
{
    std::string file = signatureFile(m_installer, "ED");
    PublicKey otherId = publicKey();
    // Changes one byte of the id and leaves the key itself correct, so the refusal must come from
    // comparing ids.
    otherId.keyId[0] ^= 0xFF;
    auto result = verifySignature(m_installer, base64(file), otherId);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("made with key"), std::string::npos) << result.error().message;

    // Same key id, another key: as if the id were forged.
    PublicKey otherKey = publicKey();
    std::uint8_t secret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherKey.key.data(), secret);
    EXPECT_FALSE(verifySignature(m_installer, base64(file), otherKey));
}

TEST_F(minisign_test, malformed_signature_texts_are_refused)
{
    struct Case {
        std::string signature;
        const char* error;
    };
    std::string good = signatureFile(m_installer, "Ed");
    std::string unknownAlgorithm = good;
    // Cuts out the second line. The first two line breaks are at 53 and 154, so it has 154 - 53 -
    // 1 = 100 characters, the Base64 of 74 bytes.
    std::string line = good.substr(good.find('\n') + 1, good.find('\n', good.find('\n') + 1) - good.find('\n') - 1);
    auto lineBytes = Bytes(74);
    std::size_t length = 0;
    ASSERT_EQ(0,
              sodium_base642bin(lineBytes.data(), lineBytes.size(), line.data(), line.size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL));
    // "Ed" becomes "EX" while key id and signature stay as they were, so nothing but the algorithm
    // is wrong.
    lineBytes[1] = 'X';
    unknownAlgorithm.replace(unknownAlgorithm.find(line), line.size(), base64(lineBytes));

    // Each error is a part of the message to look for. The search for "trusted comment: timestamp"
    // passes over the first line, where "signature" follows those words. Inserting "AAAA" makes
    // the signature line decode to 77 bytes instead of 74.
    const Case cases[] = {
        {"/tmp/budtick-0.4.0.AppImage.minisig", "not valid Base64: pass the contents of the signature file"},
        {good, "not valid Base64"},  // the file's text itself, not its Base64
        {base64(good).substr(1), "not valid Base64"},
        {base64(good) + "=", "not valid Base64"},
        {"", "does not have four lines"},
        {base64(good.substr(0, good.rfind("trusted comment"))), "does not have four lines"},
        {base64("x" + good), "no untrusted comment"},
        {base64(std::string(good).replace(good.find("trusted comment: timestamp"), 7, "TRUSTED")),
         "no trusted comment"},
        {base64(std::string(good).replace(good.find('\n') + 1, 4, "AAAA")), ""},  // any refusal
        {base64(std::string(good).insert(good.find('\n') + 1, "AAAA")), "signature line is malformed"},
        {base64(unknownAlgorithm), "algorithm is not supported"},
    };
    for (const Case& c : cases) {
        auto result = verifySignature(m_installer, c.signature, publicKey());
        ASSERT_FALSE(result) << c.signature;
        EXPECT_NE(result.error().message.find(c.error), std::string::npos)
            << c.signature << "\n  gave: " << result.error().message;
    }
}

// The same checks against the files that Debian's minisign writes, in both of its forms.
TEST_F(minisign_test, reads_what_the_minisign_tool_writes)
{
    namespace fs = std::filesystem;
    if (!fs::exists("/usr/bin/minisign"))
        GTEST_SKIP() << "minisign is not installed";
    std::string folder = (fs::temp_directory_path() / "budtick-minisign-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so `folder` is the real path from here
    // on.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto run = [](const std::string& command) {
        return std::system((command + " </dev/null >/dev/null 2>&1").c_str());
    };

    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before minisign reads them.
    std::ofstream(folder + "/setup.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(m_installer.data()), std::streamsize(m_installer.size()));
    ASSERT_EQ(0, run("minisign -G -W -f -p " + folder + "/key.pub -s " + folder + "/key.sec"));
    std::string keyFile = read(folder + "/key.pub");
    EXPECT_EQ(base64(keyFile).size(), 152u);
    auto key = readPublicKey(base64(keyFile));
    ASSERT_TRUE(key) << key.error().message;

    for (const char* legacy : {"", "-l"}) {
        SCOPED_TRACE(*legacy ? "legacy" : "prehashed");
        ASSERT_EQ(0,
                  run(std::string("minisign -S ") + legacy + " -s " + folder + "/key.sec -m " + folder
                      + "/setup.exe -x " + folder + "/setup.exe.minisig -t 'file:setup.exe'"));
        std::string signature = base64(read(folder + "/setup.exe.minisig"));
        auto verified = verifySignature(m_installer, signature, *key);
        EXPECT_TRUE(verified) << verified.error().message;
        Bytes flipped = m_installer;
        flipped.back() ^= 0x01;
        EXPECT_FALSE(verifySignature(flipped, signature, *key));
    }
    fs::remove_all(folder);
}

// Exits with 0 when each module that cannot be used gives its reason, no failure sticks, and the
// module of the build tree then does the checks. In a process of its own: once loaded, the
// module stays for the process's life.
[[noreturn]] void loadAfterEveryFailure()
{
    namespace fs = std::filesystem;
    const auto fail = [](const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::_Exit(1);
    };
    const std::vector<fs::path> candidates = signatureModuleCandidates();
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    if (candidates.size() != 2 || candidates[0] != folder / "budtick-signature.so"
        || candidates[1].parent_path().filename() != "budtick" || !fs::is_regular_file(candidates[0]))
        fail("not looked for beside the program, then in the installed library folder");
    if (testing::mappedIntoThisProcess("budtick-signature.so"))
        fail("loaded before the first check");

    std::string root = (fs::temp_directory_path() / "budtick-signature-test-XXXXXX").string();
    if (!::mkdtemp(root.data()))
        fail("no temporary folder");
    const fs::path text = fs::path(root) / "budtick-signature.so";
    std::ofstream(text) << "not a library\n";
    Dl_info sodium{};
    if (::dladdr(reinterpret_cast<void*>(&sodium_init), &sodium) == 0 || !sodium.dli_fname)
        fail("libsodium is not found");
    const fs::path missing = fs::path(root) / "nowhere" / "budtick-signature.so";
    const struct {
        std::vector<fs::path> candidates;
        std::string expected;  // the reason, or its beginning
    } cases[] = {
        {{missing}, "the signature module budtick-signature.so is missing (looked for " + missing.string() + ")"},
        {{}, "the signature module budtick-signature.so is missing (looked for nothing)"},
        {{text, candidates[0]}, "cannot load the signature module: " + text.string() + ": "},
        {{sodium.dli_fname},
         "the signature module " + std::string(sodium.dli_fname) + " does not belong to this build"},
    };
    for (const auto& c : cases) {
        const core::Result<void> loaded = loadSignatureModule(c.candidates);
        if (loaded || !loaded.error().message.starts_with(c.expected))
            fail("expected \"" + c.expected + "\", got \"" + (loaded ? "loaded" : loaded.error().message) + "\"");
    }
    fs::remove_all(root);
    const core::Result<PublicKey> key = readPublicKey(testing::SigningKey().publicKeyText());
    if (!key || !testing::mappedIntoThisProcess("budtick-signature.so"))
        fail("the first check did not load the module: " + (key ? std::string() : key.error().message));
    std::_Exit(0);
}

TEST(minisign_module_test, loads_at_the_first_check_and_after_a_module_that_could_not_be_used)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadAfterEveryFailure(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace budtick::updater
