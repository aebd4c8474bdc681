/*
 * Checks that stretching a document multiplies its frame times by 100 and leaves other values
 * alone. One sample document holds both kinds and is read by JSON pointer before and after, which
 * also shows that the input is not modified. Malformed input and the rounding of a single frame
 * have tests of their own.
 */
#include "face/lottie/time_stretch.h"

#include <string>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace budtick::face {
namespace {

// Every kind of value the stretch must or must not touch, in one small document.
const core::Json TINY = core::Json::parse(R"({
  "v": "5.7.0", "fr": 24, "ip": 0, "op": 49.3, "w": 100, "h": 100,
  "markers": [{"tm": 12.5, "dr": 3, "cm": "bloom"}],
  "assets": [
    {"id": "comp", "layers": [
      {"ty": 4, "ip": 1, "op": 2, "st": 0.5,
       "ks": {"o": {"a": 1, "k": [{"t": 1, "s": [0]}, {"t": 2, "s": [100]}]}}}]},
    {"id": "picture", "w": 10, "h": 12, "u": "", "p": "data:image/png;base64,AAAA", "e": 1}
  ],
  "layers": [
    {"ty": 0, "refId": "comp", "ip": 0, "op": 49.3, "st": 2, "sr": 1.5,
     "tm": {"a": 1, "k": [
       {"t": 0, "s": [0], "i": {"x": [0.3], "y": [1]}, "o": {"x": [0.7], "y": [0]}},
       {"t": 49.3, "s": [2.05]}]},
     "ks": {
       "p": {"a": 1, "k": [
         {"t": 10, "s": [1, 2], "to": [3, 4], "ti": [5, 6], "i": {"x": 0.2, "y": 1}, "o": {"x": 0.8, "y": 0}},
         {"t": 20.25, "s": [7, 8]}]},
       "s": {"a": 0, "k": [100, 100, 100]}},
     "shapes": [
       {"ty": "gf", "t": 1, "g": {"p": 2, "k": {"a": 1, "k": [{"t": 5, "s": [0, 1, 1, 1, 1, 0, 0, 0]},
                                                        {"t": 6, "s": [0, 0, 0, 0, 1, 1, 1, 1]}]}},
        "s": {"a": 0, "k": [0, 0]}, "e": {"a": 0, "k": [10, 0]}}]}
  ]
})");

// One key can mean different things in different places: "t" is a time in a keyframe but stays 1
// on the gradient shape, and "tm" is a number on a marker but an animated property on a layer. A
// stretch that went by key names alone would fail here.
TEST(time_stretch_test, stretches_frame_times_and_nothing_else)
{
    const core::Json stretched = timeStretched(TINY);
    struct Case {
        const char* pointer;
        double expected;
    };
    const Case cases[] = {
        // frame times: ×100, with 49.3 landing exactly on 4930
        {"/fr", 2400},
        {"/ip", 0},
        {"/op", 4930},
        {"/markers/0/tm", 1250},
        {"/markers/0/dr", 300},
        {"/layers/0/ip", 0},
        {"/layers/0/op", 4930},
        {"/layers/0/st", 200},
        {"/layers/0/tm/k/0/t", 0},
        {"/layers/0/tm/k/1/t", 4930},
        {"/layers/0/ks/p/k/0/t", 1000},
        {"/layers/0/ks/p/k/1/t", 2025},
        {"/layers/0/shapes/0/g/k/k/0/t", 500},
        {"/assets/0/layers/0/ip", 100},
        {"/assets/0/layers/0/op", 200},
        {"/assets/0/layers/0/st", 50},
        {"/assets/0/layers/0/ks/o/k/1/t", 200},
        // not frame times: unchanged
        {"/layers/0/sr", 1.5},
        {"/layers/0/tm/k/1/s/0", 2.05},
        {"/layers/0/tm/k/0/i/x/0", 0.3},
        {"/layers/0/tm/k/0/o/x/0", 0.7},
        {"/layers/0/ks/p/k/0/to/1", 4},
        {"/layers/0/ks/p/k/0/ti/0", 5},
        {"/layers/0/ks/p/k/0/i/x", 0.2},
        {"/layers/0/ks/p/k/0/s/0", 1},
        {"/layers/0/ks/s/k/0", 100},
        {"/layers/0/shapes/0/t", 1},
        {"/layers/0/shapes/0/g/p", 2},
        {"/layers/0/shapes/0/e/k/0", 10},
        {"/assets/1/w", 10},
        {"/w", 100},
    };
    // Reading as double accepts both integers and floating-point numbers in the document, but the
    // comparison is exact: 4929.999999999999 would not pass for 4930.
    for (const auto& [pointer, expected] : cases)
        EXPECT_EQ(stretched.at(core::Json::json_pointer(pointer)).get<double>(), expected) << pointer;

    EXPECT_EQ(stretched.at("/assets/1/p"_json_pointer), TINY.at("/assets/1/p"_json_pointer));
    EXPECT_EQ(stretched.at("/markers/0/cm"_json_pointer), "bloom");
    EXPECT_EQ(TINY.at("/op"_json_pointer), 49.3) << "the original is left alone";
}

TEST(time_stretch_test, tolerates_anything_that_is_not_a_document)
{
    for (const char* text : {R"([1, 2])", R"("text")", R"(null)", R"({"fr": "24", "layers": "none"})",
                             R"({"fr": 24, "layers": [5, null, {"ip": "x", "ks": {"k": [1, {"t": "y"}]}}]})",
                             R"({"assets": [3, {"layers": {}}], "markers": [1, {"tm": null}]})"}) {
        const core::Json document = core::Json::parse(text);
        core::Json stretched;
        EXPECT_NO_THROW(stretched = timeStretched(document)) << text;
        // A value that is not an object must come back equal. For a malformed object only the
        // absence of an exception is checked, not what becomes of its fields.
        if (!document.is_object()) {
            EXPECT_EQ(stretched, document) << text;
        }
    }
}

TEST(time_stretch_test, stretched_frame_rounds_after_multiplying)
{
    struct Case {
        double frame;
        std::int64_t stretched;
    };
    const Case cases[] = {
        {0, 0},         {49.3, 4930},       {31.38, 3138}, {95.38, 9538}, {143, 14300},
        {428.3, 42830}, {429.3 - 1, 42830}, {0.004, 0},    {0.006, 1},    {24.5, 2450},
    };
    // Multiplying first keeps the fraction: 49.3 becomes 4930, where rounding first would give
    // 4900. Rounding afterwards absorbs errors in the doubles, so 429.3 - 1 and 428.3 meet at
    // 42830. At the small end 0.004 becomes 0.4 and rounds to 0, while 0.006 becomes 0.6 and
    // rounds to 1.
    for (const auto& [frame, stretched] : cases)
        EXPECT_EQ(stretchedFrame(frame), stretched) << frame;
}

}  // namespace
}  // namespace budtick::face
