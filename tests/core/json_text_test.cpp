/*
 * Pins the JSON writer to exact output: formatNumber through a table of doubles, toJsonText
 * through whole documents. Most expected texts are written out by hand, so a change of one byte in
 * spelling, escaping or member order fails here. The last test instead compares two outputs of the
 * writer, one of them holding a part written beforehand.
 */
#include "core/json_text.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "core/json_reader.h"

namespace budtick::core {
namespace {

using Json = nlohmann::ordered_json;

struct NumberCase {
    double value;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NumberCase. Without it a failing case is shown as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }

class json_number_test : public ::testing::TestWithParam<NumberCase> {};

TEST_P(json_number_test, spells_numbers_as_ecmascript_does)
{
    EXPECT_EQ(formatNumber(GetParam().value), GetParam().text);
}

// The cases sit on both sides of each switch of notation: 1e20 is written out in digits but 1e21
// is "1e+21", and 0.000001 stays decimal but 0.0000001 is "1e-7". The products are computed in
// double, so 4.1 * 60 really is 245.99999999999997, not 246. Negative zero loses its sign, and NaN
// and infinity, which JSON cannot spell, become null.
INSTANTIATE_TEST_SUITE_P(
    json_text_test, json_number_test,
    ::testing::Values(NumberCase{25, "25"}, NumberCase{1500, "1500"}, NumberCase{0.1, "0.1"},
                      NumberCase{4.1 * 60, "245.99999999999997"}, NumberCase{0.12 * 60, "7.199999999999999"},
                      NumberCase{1.1368683772161603e-13, "1.1368683772161603e-13"}, NumberCase{1e21, "1e+21"},
                      NumberCase{1e20, "100000000000000000000"},
                      NumberCase{123456789012345680000.0, "123456789012345680000"}, NumberCase{0.000001, "0.000001"},
                      NumberCase{0.0000001, "1e-7"}, NumberCase{1.5e-7, "1.5e-7"}, NumberCase{-0.0, "0"},
                      NumberCase{-2.5, "-2.5"}, NumberCase{-1e21, "-1e+21"},
                      NumberCase{1.7976931348623157e308, "1.7976931348623157e+308"}, NumberCase{5e-324, "5e-324"},
                      NumberCase{0.5, "0.5"}, NumberCase{123.456, "123.456"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), "null"},
                      NumberCase{std::numeric_limits<double>::infinity(), "null"}));

TEST(json_text_test, writes_compact_text_in_member_order_with_required_escapes_only)
{
    Json value;
    value["z"] = 1;
    value["a"] = Json::array({true, false, nullptr, 2.5});
    value["text"] = "quote \" backslash \\ tab \t newline \n nul " + std::string(1, '\0') + " \x1f del \x7f";
    value["dash"] = "25/5 cycles \u2014 balanced";
    value["empty"] = Json::object();

    EXPECT_EQ(toJsonText(value),
              "{\"z\":1,\"a\":[true,false,null,2.5],"
              "\"text\":\"quote \\\" backslash \\\\ tab \\t newline \\n nul \\u0000 \\u001f del \x7f\","
              "\"dash\":\"25/5 cycles \u2014 balanced\",\"empty\":{}}");
}

TEST(json_text_test, parsed_integers_and_floats_round_trip_to_the_same_spelling)
{
    const std::string text = "{\"a\":1500,\"b\":245.99999999999997,\"c\":-7,\"d\":1e+21,\"e\":[],\"f\":\"\\u00e9\"}";
    EXPECT_EQ(toJsonText(Json::parse(text)),
              "{\"a\":1500,\"b\":245.99999999999997,\"c\":-7,\"d\":1e+21,\"e\":[],\"f\":\"\u00e9\"}");
}

TEST(json_text_test, writes_a_document_of_any_depth_without_exhausting_the_stack)
{
    constexpr int depth = 200'000;
    Json value = Json::object();
    // Each round wraps the value once more: {} becomes [{},0], then [[{},0],1]. Moving matters,
    // since copying would duplicate the whole nesting every round.
    for (int i = 0; i < depth; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(value));
        outer.push_back(i);
        value = std::move(outer);
    }
    std::string expected(depth, '[');
    expected += "{}";
    for (int i = 0; i < depth; ++i)
        expected += "," + std::to_string(i) + "]";
    EXPECT_EQ(toJsonText(value), expected);
}

TEST(json_text_test, a_pre_written_part_is_written_as_it_was_and_markers_stay_null)
{
    const Json plant = {{"id", "peace-lily"},
                        {"animationData", {{"fr", 24.5}, {"layers", Json::array({1, "\u00e9"})}}}};
    const Json plain = {{"timeLeft", 1499}, {"plant", plant}, {"status", "running"}};
    // Starting from a copy keeps "plant" in its middle place; assigning to an existing name
    // replaces only the value, so the two texts can match.
    Json prepared = plain;
    prepared["plant"] = preWrittenJson(plant);
    EXPECT_EQ(toJsonText(prepared), toJsonText(plain));
    EXPECT_EQ(toJsonText(Json::array({unreadableMarker(UnreadableValue::TooDeep), Json::binary({1, 2})})),
              "[null,null]");
}

}  // namespace
}  // namespace budtick::core
