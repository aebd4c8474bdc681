/*
 * Checks how usage events become a request: which hosts are accepted, how times are written, and
 * the exact JSON text of a batch. checkHost reduces a host to an origin and batchUrl appends the
 * path; eventRecord builds one event, whose dumped text batchBody wraps with the token and the
 * sending time. Ids and times are passed in as fixed values, so results can be compared exactly.
 */
#include "usage/payload.h"

#include <gtest/gtest.h>

namespace budtick::usage {
namespace {

struct HostCase {
    const char* host;
    const char* origin;  // nullptr: refused
};

TEST(usage_payload_test, hosts_are_https_origins_or_local_http)
{
    const HostCase cases[] = {
        {"https://eu.i.example.com", "https://eu.i.example.com"},
        {"https://eu.i.example.com/", "https://eu.i.example.com"},
        {"https://events.example.com:8443", "https://events.example.com:8443"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"http://localhost", "http://localhost"},
        {"http://example.com", nullptr},
        {"http://localhost.example.com", nullptr},
        {"http://127.0.0.1.example.com:80", nullptr},
        {"ftp://example.com", nullptr},
        {"example.com", nullptr},
        {"https://example.com/ingest", nullptr},
        {"https://user@example.com", nullptr},
        {"https://", nullptr},
        {"", nullptr},
    };
    for (const HostCase& c : cases) {
        const core::Result<std::string> checked = checkHost(c.host);
        if (c.origin) {
            ASSERT_TRUE(checked) << c.host << ": " << checked.error().message;
            EXPECT_EQ(*checked, c.origin);
        } else {
            ASSERT_FALSE(checked) << c.host;
            EXPECT_NE(checked.error().message.find(c.host), std::string::npos) << checked.error().message;
        }
    }
    EXPECT_EQ(batchUrl("http://127.0.0.1:8123"), "http://127.0.0.1:8123/batch/");
}

TEST(usage_payload_test, timestamps_are_utc_with_milliseconds)
{
    EXPECT_EQ(isoTimestamp(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(isoTimestamp(1'700'000'000'123), "2023-11-14T22:13:20.123Z");
    // 951825599 whole seconds and 999 ms: the fraction is kept, not rounded up to 12:00:00, and
    // the date is the leap day of a year divisible by 400.
    EXPECT_EQ(isoTimestamp(951'825'599'999), "2000-02-29T11:59:59.999Z");
}

// Property values reach the service with their own JSON types, nested records included, and
// the client's fields follow the event's own.
TEST(usage_payload_test, batch_body_keeps_property_types)
{
    const core::Json reset = {{"timeSpent", 1490}, {"resetTo", 1500}, {"type", "focus"}};
    const core::Json plant = {{"plant",
                               {{"id", "peace-lily"},
                                {"speed", 0.1},
                                {"loop", false},
                                {"animationData", {{"fr", 30}, {"layers", core::Json::array({{{"ty", 4}}})}}}}}};
    const std::vector<std::string> events = {
        eventRecord("timer-reset", reset, "id-1", 1'700'000'000'123, "u-1").dump(),
        eventRecord("plant-changed", plant, "id-1", 1'700'000'000'124, "u-2").dump(),
    };
    // A std::string, so that + can join it to the literals below. Taking LIB_VERSION from the code
    // keeps the expected text right when the version changes.
    const std::string version(LIB_VERSION);
    // This compares text, so the order of the keys counts too. The sending time 1700000001000
    // gives sent_at 22:13:21.000, separate from the events' own 22:13:20.123 and 22:13:20.124.
    EXPECT_EQ(batchBody("phc_token", events, 1'700'000'001'000),
              R"({"api_key":"phc_token","batch":[)"
              R"({"event":"timer-reset","properties":{"timeSpent":1490,"resetTo":1500,"type":"focus",)"
              R"("distinct_id":"id-1","$lib":"budtick-desktop","$lib_version":")"
                  + version
                  + R"(","platform":"desktop",)"
                    R"("app":"budtick_desktop"},"timestamp":"2023-11-14T22:13:20.123Z","uuid":"u-1"},)"
                    R"({"event":"plant-changed","properties":{"plant":{"id":"peace-lily","speed":0.1,"loop":false,)"
                    R"("animationData":{"fr":30,"layers":[{"ty":4}]}},)"
                    R"("distinct_id":"id-1","$lib":"budtick-desktop","$lib_version":")"
                  + version
                  + R"(","platform":"desktop",)"
                    R"("app":"budtick_desktop"},"timestamp":"2023-11-14T22:13:20.124Z","uuid":"u-2"}],)"
                    R"("sent_at":"2023-11-14T22:13:21.000Z"})");
}

}  // namespace
}  // namespace budtick::usage
