/*
 * Checks the steps from a release endpoint to an update decision: filling in the address,
 * insisting on https, reading the manifest and picking the entry for this platform.
 * readReleaseManifest turns JSON text into a ReleaseManifest, and decideUpdate weighs that against
 * the running version and an ordered list of platform keys. The outcome is an error, no update, or
 * a record of what to download. Everything works on text in memory, without network or disk. The
 * failure tables look for a fragment of the message, so the words around it are free to change.
 */
#include "updater/manifest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "updater/rfc3339.h"

namespace budtick::updater {
namespace {

class manifest_test : public ::testing::Test {
protected:
    // For bodies that must be readable. A fatal assertion cannot be used in a function that
    // returns a value, so a failure is recorded and the test goes on with an empty manifest.
    static ReleaseManifest manifest(const char* body)
    {
        auto read = readReleaseManifest(body);
        EXPECT_TRUE(read) << read.error().message;
        return read ? *read : ReleaseManifest{};
    }
    // In order of preference, the more specific key first. PLATFORMS holds only the second, so
    // tests using both go through the fallback.
    const std::vector<std::string> m_keys = {"windows-x86_64-nsis", "windows-x86_64"};
    // The top-level url and signature are decoys that must lose to "platforms". The Linux entry
    // comes first, so taking simply the first entry would show as well.
    static constexpr const char* PLATFORMS = R"({"version":"v0.4.0","notes":"n","pub_date":"2026-03-01T12:00:00Z",
        "url":"https://top","signature":"top-sig","platforms":{
        "linux-x86_64":{"url":"https://linux","signature":"linux-sig"},
        "windows-x86_64":{"url":"https://win","signature":"win-sig"}}})";
};

TEST_F(manifest_test, endpoint_placeholders_are_replaced_plain_and_percent_encoded)
{
    // The order is current version, target, architecture and bundle type, as the expansions below
    // show.
    const EndpointValues values{"0.3.2", "linux", "x86_64", "unknown"};
    EXPECT_EQ(expandEndpoint("https://r.example/api/releases/latest/{{target}}/{{arch}}/{{current_version}}", values),
              "https://r.example/api/releases/latest/linux/x86_64/0.3.2");
    // Encoded braces count in either letter case, even mixed within one placeholder as around
    // current_version.
    EXPECT_EQ(expandEndpoint("https://r.example/%7B%7Btarget%7D%7D/%7b%7barch%7d%7d/%7B%7bcurrent_version%7d%7D"
                             "?b=%7B%7Bbundle_type%7D%7D",
                             values),
              "https://r.example/linux/x86_64/0.3.2?b=unknown");
    // Near misses stay as written.
    EXPECT_EQ(expandEndpoint("{target}/{{ arch }}/{{arch}/%7B%7Barch%7D/%7B%7Barch%7/{{", values),
              "{target}/{{ arch }}/{{arch}/%7B%7Barch%7D/%7B%7Barch%7/{{");
}

TEST_F(manifest_test, endpoint_must_be_https_with_a_host)
{
    // The scheme may be in any letter case, and the colons inside "[::1]" must not be mistaken for
    // the start of a port.
    for (const char* url : {"https://r.example/api", "HTTPS://r.example", "https://user@r.example:8443/x",
                            "https://[::1]:8443/api", "https://127.0.0.1/"})
        EXPECT_TRUE(requireHttps(url)) << url;
    for (const char* url : {"http://r.example/api", "ftp://r.example", "https:r.example", "https:///api",
                            "https://:443/", "https://user@/", "https://[]/", "https://", "", "r.example"}) {
        auto checked = requireHttps(url);
        ASSERT_FALSE(checked) << url;
        EXPECT_NE(checked.error().message.find("must use https"), std::string::npos) << checked.error().message;
    }
}

TEST_F(manifest_test, reads_a_manifest_with_platforms)
{
    // This local hides the fixture's helper of the same name; the Result itself is wanted here,
    // not an unwrapped manifest.
    auto manifest =
        readReleaseManifest(R"({"version":"v0.4.0","notes":"Faster plants","pub_date":"2026-03-01T12:00:00Z",
        "platforms":{"linux-x86_64":{"url":"https://r.example/b.AppImage","signature":"c2ln"}},"extra":1})");
    ASSERT_TRUE(manifest) << manifest.error().message;
    EXPECT_EQ(manifest->version, "v0.4.0");
    EXPECT_EQ(manifest->notes, "Faster plants");
    EXPECT_EQ(manifest->pubDate, "2026-03-01T12:00:00Z");
    EXPECT_TRUE(manifest->platforms.contains("linux-x86_64"));
    EXPECT_FALSE(manifest->url);
    // A member the updater does not know is no error and stays reachable through raw.
    EXPECT_EQ(manifest->raw.at("extra"), 1);
}

TEST_F(manifest_test, unreadable_manifests_fail_with_the_reason)
{
    struct Case {
        std::string body;
        const char* error;
    };
    // The outer object is one level and the brackets add 64, which makes 65, one more than the
    // limit.
    const std::string tooDeep =
        R"({"version":"1.0.0","url":"u","signature":"s","x":)" + std::string(64, '[') + std::string(64, ']') + "}";
    // A null "platforms" counts as absent, so the message asks for "url", while an empty array is
    // present with the wrong type. -1e999 is valid JSON syntax but too large for a double. The
    // last two messages also give the path to the offending value.
    const Case cases[] = {
        {"", "not JSON"},
        {"{\"version\":", "not JSON"},
        {"[]", "not a JSON object"},
        {R"({"url":"u","signature":"s"})", "no \"version\""},
        {R"({"version":4,"url":"u","signature":"s"})", "no \"version\""},
        {R"({"version":"1.0.0","signature":"s"})", "neither \"platforms\" nor \"url\""},
        {R"({"version":"1.0.0","platforms":null,"signature":"s"})", "neither \"platforms\" nor \"url\""},
        {R"({"version":"1.0.0","url":"u"})", "neither \"platforms\" nor \"signature\""},
        {R"({"version":"1.0.0","url":"u","signature":7})", "\"signature\" is not text"},
        {R"({"version":"1.0.0","platforms":[]})", "\"platforms\" is not an object"},
        {R"({"version":"1.0.0","url":"u","signature":"s","notes":{}})", "\"notes\" is not text"},
        {R"({"version":"1.0.0","url":"u","signature":"s","pub_date":"yesterday"})",
         "\"pub_date\" is not an RFC 3339 date-time (\"yesterday\"): the date is not written as YYYY-MM-DD"},
        {R"({"version":"1.0.0","url":"u","signature":"s","pub_date":"2025-02-29T00:00:00Z"})",
         "\"pub_date\" is not an RFC 3339 date-time (\"2025-02-29T00:00:00Z\"): day 29 is out of range"},
        // Values the reader cannot hold, even in members the updater does not use.
        {tooDeep, "is nested more than 64 levels deep (at .\"x\"[0][0]"},
        {R"({"version":"1.0.0","url":"u","signature":"s","size":[1,-1e999]})",
         "holds a number out of range (at .\"size\"[1])"},
    };
    for (const Case& c : cases) {
        auto manifest = readReleaseManifest(c.body);
        ASSERT_FALSE(manifest) << c.body;
        EXPECT_NE(manifest.error().message.find(c.error), std::string::npos)
            << c.body << "\n  gave: " << manifest.error().message;
    }
}

TEST_F(manifest_test, rfc3339_date_times)
{
    // Lower-case "t" and "z", a leap second written as 60 and the offset -00:00 are all valid.
    // 2000 is a leap year because it divides by 400, while 1900 in the table below is not.
    for (const char* text : {"2026-03-01T12:00:00Z", "2026-03-01t12:00:00z", "2024-02-29T23:59:60.123456+14:00",
                             "2000-02-29T00:00:00-00:00", "1999-12-31T23:59:59.5+05:30"})
        EXPECT_TRUE(checkRfc3339DateTime(text)) << text;
    struct Case {
        const char* text;
        const char* error;
    };
    // Many of these sit just past a limit: hour 24, minute 60, offset hour 24, and second 61,
    // since 60 is accepted above. Digit counts are strict, so "2026-3-01" fails on its form before
    // the month's value matters.
    const Case cases[] = {
        {"2026-03-01", "no 'T'"},
        {"2026-03-01 12:00:00Z", "no 'T'"},
        {"2026-3-01T12:00:00Z", "YYYY-MM-DD"},
        {"2026-13-01T12:00:00Z", "month 13"},
        {"2026-00-01T12:00:00Z", "month 0"},
        {"2026-04-31T12:00:00Z", "day 31"},
        {"1900-02-29T12:00:00Z", "day 29"},  // not a leap year
        {"2026-01-00T12:00:00Z", "day 0"},
        {"2026-03-01T24:00:00Z", "hour 24"},
        {"2026-03-01T12:60:00Z", "minute 60"},
        {"2026-03-01T12:00:61Z", "second 61"},
        {"2026-03-01T12:00Z", "hh:mm:ss"},
        {"2026-03-01T12:00:00", "no time offset"},
        {"2026-03-01T12:00:00.Z", "fraction"},
        {"2026-03-01T12:00:00+0100", "±hh:mm"},
        {"2026-03-01T12:00:00+24:00", "offset hour 24"},
        {"2026-03-01T12:00:00+01:60", "offset minute 60"},
        {"2026-03-01T12:00:00Zjunk", "after the time offset"},
    };
    for (const Case& c : cases) {
        auto checked = checkRfc3339DateTime(c.text);
        ASSERT_FALSE(checked) << c.text;
        EXPECT_NE(checked.error().message.find(c.error), std::string::npos)
            << c.text << "\n  gave: " << checked.error().message;
    }
}

TEST_F(manifest_test, platform_keys_in_order)
{
    using Keys = std::vector<std::string>;
    // The key with the bundle type comes before the plain one. An unknown bundle type gives just
    // the plain key on Windows and macOS, but on Linux the AppImage key is still tried first.
    EXPECT_EQ(platformKeys("windows", "x86_64", "nsis"), (Keys{"windows-x86_64-nsis", "windows-x86_64"}));
    EXPECT_EQ(platformKeys("windows", "x86_64", "msi"), (Keys{"windows-x86_64-msi", "windows-x86_64"}));
    EXPECT_EQ(platformKeys("windows", "x86_64", "unknown"), (Keys{"windows-x86_64"}));
    EXPECT_EQ(platformKeys("linux", "x86_64", "unknown"), (Keys{"linux-x86_64-appimage", "linux-x86_64"}));
    EXPECT_EQ(platformKeys("macos", "aarch64", "unknown"), (Keys{"macos-aarch64"}));
}

TEST_F(manifest_test, decision_a_newer_version_takes_the_first_present_platform_key)
{
    auto decided = decideUpdate(manifest(PLATFORMS), "0.3.2", m_keys);
    ASSERT_TRUE(decided) << decided.error().message;
    // There are two layers: the Result tells whether a decision could be made, and the optional
    // inside it whether there is an update. Hence the double dereference below.
    ASSERT_TRUE(decided->has_value());
    const UpdateRecord& record = **decided;
    EXPECT_EQ(record.currentVersion, "0.3.2");
    // The record drops the leading "v" of the manifest's "v0.4.0", while the manifest kept in the
    // record still has it.
    EXPECT_EQ(record.version, "0.4.0");
    EXPECT_EQ(record.date, "2026-03-01T12:00:00Z");
    EXPECT_EQ(record.body, "n");
    EXPECT_EQ(record.url, "https://win");  // not the top-level url: "platforms" is there
    EXPECT_EQ(record.signature, "win-sig");
    EXPECT_EQ(record.manifest.at("version"), "v0.4.0");
}

TEST_F(manifest_test, decision_the_same_or_a_lower_version_is_no_update)
{
    // "v0.4.0+other" ranks equal to 0.4.0, since neither the leading "v" nor build metadata
    // counts. "1.0.0-alpha" is a pre-release but still higher than 0.4.0.
    for (const char* current : {"0.4.0", "v0.4.0+other", "0.4.1", "1.0.0-alpha"}) {
        auto decided = decideUpdate(manifest(PLATFORMS), current, m_keys);
        ASSERT_TRUE(decided) << current;
        EXPECT_FALSE(decided->has_value()) << current;
    }
    // A release is newer than its own pre-release.
    auto decided = decideUpdate(manifest(PLATFORMS), "0.4.0-rc.1", m_keys);
    ASSERT_TRUE(decided);
    EXPECT_TRUE(decided->has_value());
}

TEST_F(manifest_test, decision_without_platforms_the_top_level_url_and_signature_are_used)
{
    // Without "platforms" the keys play no part, so m_keys can be passed although nothing in this
    // body matches them.
    auto decided =
        decideUpdate(manifest(R"({"version":"0.4.0","url":"https://top","signature":"top-sig"})"), "0.3.2", m_keys);
    ASSERT_TRUE(decided && decided->has_value());
    EXPECT_EQ((*decided)->url, "https://top");
    EXPECT_EQ((*decided)->signature, "top-sig");
    // Members missing from the manifest stay unset in the record, which keeps them apart from
    // empty text.
    EXPECT_FALSE((*decided)->date);
    EXPECT_FALSE((*decided)->body);
}

TEST_F(manifest_test, decision_failures_name_what_is_wrong)
{
    struct Case {
        const char* body;
        const char* current;
        const char* error;
    };
    // When no key matches, the message lists the keys that were tried, in order. A null signature
    // is refused with the same wording as one that is not text, and an entry that is a plain
    // string instead of an object counts as having no "url".
    const Case cases[] = {
        {R"({"version":"0.4","url":"u","signature":"s"})", "0.3.2", "version \"0.4\" is not a semantic version"},
        {R"({"version":"0.4.0","url":"u","signature":"s"})", "current", "running version \"current\""},
        {R"({"version":"0.4.0","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})", "0.3.2",
         "holds none of the platform keys \"windows-x86_64-nsis\" or \"windows-x86_64\""},
        {R"({"version":"0.4.0","platforms":{"windows-x86_64":{"signature":"s"}}})", "0.3.2",
         "platform \"windows-x86_64\" has no \"url\" text"},
        {R"({"version":"0.4.0","platforms":{"windows-x86_64":{"url":"u","signature":null}}})", "0.3.2",
         "platform \"windows-x86_64\" has no \"signature\" text"},
        {R"({"version":"0.4.0","platforms":{"windows-x86_64-nsis":"u"}})", "0.3.2",
         "platform \"windows-x86_64-nsis\" has no \"url\" text"},
    };
    for (const Case& c : cases) {
        // The helper reports an unreadable body as a failure of its own, so these bodies must pass
        // the reader and go wrong only in the decision.
        auto decided = decideUpdate(manifest(c.body), c.current, m_keys);
        ASSERT_FALSE(decided) << c.body;
        EXPECT_NE(decided.error().message.find(c.error), std::string::npos)
            << c.body << "\n  gave: " << decided.error().message;
    }
}

}  // namespace
}  // namespace budtick::updater
