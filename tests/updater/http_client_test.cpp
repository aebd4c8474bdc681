/*
 * Runs httpGet with a fake fetch helper and checks how a body reaches the caller: in parts through
 * the events, whole in the response, or both. The request's URL spells out the status, the size
 * and whether a length is given, and fetchPattern supplies the bytes to expect for that size. The
 * callbacks write into a Seen made anew for each case, which is compared once the call has
 * returned.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetch/fake_fetch_pattern.h"
#include "updater/http_client.h"

namespace budtick::updater {
namespace {

// What the body events saw, in order.
struct Seen {
    // A list, so that a second start would be noticed; nullopt records a start without a known
    // length.
    std::vector<std::optional<std::uint64_t>> started;
    std::string parts;
    std::size_t partCount = 0;
    bool partBeforeStart = false;
};

TEST(http_client_test, a_body_streams_through_the_helper_in_parts_and_arrives_whole)
{
    struct Case {
        long status;
        std::size_t size;
        bool contentLength;
        bool keepBody;
    };
    const Case cases[] = {
        {200, 5'000'000, true, true},
        {200, 5'000'000, false, false},  // streamed only, as a download to a file would be
        {200, 0, true, true},  // an empty body starts too
        {404, 300'000, true, true},  // not announced, but kept for the error
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.status) + "/" + std::to_string(c.size);
        Seen seen;
        HttpBodyEvents events;
        events.started = [&seen](std::optional<std::uint64_t> length) { seen.started.push_back(length); };
        events.part = [&seen](std::span<const std::uint8_t> part) {
            // Stays true once set, so a later part cannot hide an early one.
            seen.partBeforeStart = seen.partBeforeStart || seen.started.empty();
            seen.parts.append(reinterpret_cast<const char*>(part.data()), part.size());
            ++seen.partCount;
        };
        events.keepBody = c.keepBody;
        HttpRequest request;
        request.url = "fake:body/" + name + (c.contentLength ? "/length" : "/nolength");
        request.helper = BUDTICK_FAKE_FETCH_HELPER;

        const core::Result<HttpResponse> answer = httpGet(request, events);
        ASSERT_TRUE(answer) << name << ": " << answer.error().message;
        EXPECT_EQ(answer->status, c.status) << name;
        const std::string expected = budtick::testing::fetchPattern(c.size);
        const std::string body(answer->body.begin(), answer->body.end());
        if (c.status != 200) {
            EXPECT_TRUE(seen.started.empty()) << name;
            EXPECT_EQ(seen.partCount, 0U) << name;
            EXPECT_TRUE(body == expected) << name;
            continue;
        }
        ASSERT_EQ(seen.started.size(), 1U) << name;
        EXPECT_EQ(seen.started.front(), c.contentLength ? std::optional<std::uint64_t>(c.size) : std::nullopt) << name;
        EXPECT_FALSE(seen.partBeforeStart) << name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of body.
        EXPECT_TRUE(seen.parts == expected) << name << ": the parts differ from what was sent";
        // Works in both directions: 5,000,000 bytes must come in more than one part, and the empty
        // body in one at most.
        EXPECT_EQ(seen.partCount > 1, c.size > 16384) << name;
        EXPECT_TRUE(body == (c.keepBody ? expected : std::string())) << name;
    }
}

}  // namespace
}  // namespace budtick::updater
