#include "core/json_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "core/json_text.h"
#include "support/nested_json.h"

namespace budtick::core {
namespace {

using Json = nlohmann::ordered_json;

using testing::nestedArrays;

TEST(json_reader_test, reads_what_nlohmann_json_reads_into_the_same_value)
{
    for (const char* text : {
             R"({"a":1500,"b":245.99999999999997,"c":-7,"d":1e+21,"e":[],"f":"\u00e9\ud83c\udf31"})",
             " [ true , false , null , 0 , -0 , 0.5 , 1E2 , 2e-3 , 18446744073709551615 , 18446744073709551616 ] ",
             R"({"esc":"\"\\\/\b\f\n\r\t","raw":"25/5 — ok 🌱","nested":{"x":{"y":[{}]}}})",
             R"({"a":1,"b":2,"a":3})",  // a repeated name: the last value in the first place
             R"("plain")",
             "-12345678901234567890",
         }) {
        const Result<Json> read = readJsonText(text);
        ASSERT_TRUE(read) << text << ": " << read.error().message;
        EXPECT_EQ(*read, Json::parse(text)) << text;
        EXPECT_EQ(toJsonText(*read), toJsonText(Json::parse(text))) << text;
    }
}

TEST(json_reader_test, rejects_text_that_is_not_json)
{
    for (const char* text : {"",
                             "{\"state\":",
                             "NaN",
                             "[NaN]",
                             "Infinity",
                             "[1,]",
                             "{,}",
                             "{\"a\"}",
                             "01",
                             "1.",
                             "-",
                             ".5",
                             "+1",
                             "[1] x",
                             "'a'",
                             "\"\x01\"",
                             "\"\\x\"",
                             "\"\\u12\"",
                             "\"\xff\"",
                             "\"\xc3\"",
                             "\"\xc0\xaf\"",
                             "\"\xed\xa0\x80\"",
                             "\"\xf4\x90\x80\x80\"",
                             "\"\\ud800\"",
                             "\"\\udc00\"",
                             "\"\\ud800\\u0041\"",
                             "[[]",
                             "[]]",
                             "{\"a\":1]"}) {
        const Result<Json> read = readJsonText(text);
        EXPECT_FALSE(read) << text;
        EXPECT_FALSE(Json::accept(text)) << "nlohmann-json agrees: " << text;
    }
}

TEST(json_reader_test, a_number_beyond_a_double_becomes_a_marker_and_the_rest_still_reads)
{
    const Result<Json> read = readJsonText(R"({"a":1e999,"b":[2,-1.5e400],"c":1e-999,"d":-0.0001e-400,"e":2})");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(unreadableValue(read->at("a")), UnreadableValue::NumberOutOfRange);
    EXPECT_EQ(unreadableValue(read->at("b")[1]), UnreadableValue::NumberOutOfRange);
    EXPECT_EQ(read->at("c"), 0.0);  // too small reads as zero, as in JavaScript
    EXPECT_TRUE(std::signbit(read->at("d").get<double>()));
    EXPECT_EQ(read->at("e"), 2);
    EXPECT_FALSE(read->at("a").is_number());

    const auto place = findUnreadable(*read);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->path, R"(."a")");
    const auto inList = findUnreadable(read->at("b"));
    ASSERT_TRUE(inList);
    EXPECT_EQ(inList->path, "[1]");
    EXPECT_FALSE(findUnreadable(read->at("e")));
}

TEST(json_reader_test, nesting_past_the_limit_becomes_a_marker_at_the_limit)
{
    // Deep enough to exhaust the stack of a recursive reader, copy or writer.
    const std::string text = R"({"keep":1,"deep":)" + nestedArrays(100'000, "1") + R"(,"after":{"b":[true]}})";
    const Result<Json> read = readJsonText(text);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->at("keep"), 1);
    EXPECT_EQ(toJsonText(read->at("after")), R"({"b":[true]})");

    const auto place = findUnreadable(*read);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->kind, UnreadableValue::TooDeep);
    // The object is level 1 and the arrays of levels 2 to 512 are kept; the one of level 513
    // (element 0 of the one of level 512) is the marker. Its place, 512 steps down, is named by
    // its first and last eight steps.
    EXPECT_EQ(place->path, R"(."deep"[0][0][0][0][0][0][0]…(496 levels)…[0][0][0][0][0][0][0][0])");

    const Json copy = *read;  // copies of what was read are bounded by the limit
    EXPECT_EQ(copy, *read);

    // Exactly at the limit everything is kept; the syntax past it is still checked.
    const Result<Json> atLimit = readJsonText(nestedArrays(MAX_STORED_JSON_DEPTH, "\"x\""));
    ASSERT_TRUE(atLimit);
    EXPECT_FALSE(findUnreadable(*atLimit));
    EXPECT_EQ(toJsonText(*atLimit), nestedArrays(MAX_STORED_JSON_DEPTH, "\"x\""));
    EXPECT_FALSE(readJsonText(nestedArrays(100'000, "1,")));
    EXPECT_FALSE(readJsonText("[" + nestedArrays(100'000, "{\"a\":}") + "]"));
    EXPECT_TRUE(readJsonText("[" + nestedArrays(100'000, R"({"a":"\u00e9"})") + "]"));
}

}  // namespace
}  // namespace budtick::core
