#include "updater/version.h"

#include <gtest/gtest.h>

namespace budtick::updater {
namespace {

SemanticVersion parsed(std::string_view text)
{
    auto version = parseSemanticVersion(text);
    EXPECT_TRUE(version) << text;
    return version.value_or(SemanticVersion{});
}

TEST(version_test, reads_the_parts_and_ignores_leading_vs)
{
    SemanticVersion version = parsed("vv1.20.300-rc.1-x.0+build.007");
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.minor, 20u);
    EXPECT_EQ(version.patch, 300u);
    EXPECT_EQ(version.preRelease, (std::vector<std::string>{"rc", "1-x", "0"}));
    EXPECT_EQ(version.build, "build.007");  // leading zeros are allowed in build metadata
    EXPECT_EQ(toString(version), "1.20.300-rc.1-x.0+build.007");
    EXPECT_EQ(parsed("18446744073709551615.0.0").major, 18446744073709551615u);
}

TEST(version_test, refuses_what_is_not_a_semantic_version)
{
    for (const char* text : {
             "",
             "v",
             "1",
             "1.2",
             "1.2.3.4",
             "1..3",
             ".1.2.3",
             "1.2.3.",
             "01.2.3",
             "1.02.3",
             "1.2.03",  // leading zeros
             "1.2.3-",
             "1.2.3-a..b",
             "1.2.3-a.",
             "1.2.3+",
             "1.2.3+a..b",
             "1.2.3-+b",  // empty identifiers
             "1.2.3-01",  // a numeric pre-release identifier with a leading zero
             "1.2.3-a_b",
             "1.2.3+b!",
             " 1.2.3",
             "1.2.3 ",
             "V1.2.3",
             "x1.2.3",
             "-1.2.3",
             "+1.2.3",
             "1.2.-3",
             "18446744073709551616.0.0",
             "0.0.99999999999999999999",  // beyond 64 bits
         }) {
        EXPECT_FALSE(parseSemanticVersion(text)) << '"' << text << '"';
    }
}

TEST(version_test, orders_by_semantic_version_precedence)
{
    // Each strictly precedes the next (semver.org's own chain, plus the numeric and long cases).
    const char* ascending[] = {
        "0.3.2",
        "v0.4.0-alpha",
        "0.4.0-alpha.1",
        "0.4.0-alpha.beta",
        "0.4.0-beta",
        "0.4.0-beta.2",
        "0.4.0-beta.11",  // numerically, not as text
        "0.4.0-beta.99999999999999999999999",  // numeric identifiers have no size limit
        "0.4.0-beta.a",  // alphanumeric above numeric
        "0.4.0-rc.1",
        "0.4.0",
        "0.4.1",
        "0.10.0",
        "2.0.0",
        "10.0.0",
    };
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SemanticVersion lower = parsed(ascending[i]);
        SemanticVersion higher = parsed(ascending[i + 1]);
        EXPECT_LT(compareVersions(lower, higher), 0) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(compareVersions(higher, lower), 0) << ascending[i + 1] << " > " << ascending[i];
    }
    EXPECT_EQ(compareVersions(parsed("v0.4.0+a"), parsed("0.4.0+b")), 0);  // build metadata is ignored
    EXPECT_EQ(compareVersions(parsed("1.0.0-rc.1+x"), parsed("1.0.0-rc.1")), 0);
}

}  // namespace
}  // namespace budtick::updater
