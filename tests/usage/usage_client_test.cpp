#include "usage/usage_client.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "core/log.h"
#include "support/fake_clock.h"
#include "support/state_folder_test.h"

namespace budtick::usage {
namespace {

using namespace std::chrono_literals;

// Answers from a script (200 once it runs out) and records every request. While held, a request
// waits inside `post` until the test releases it, as a server that never answers would.
class FakeTransport final : public Transport {
public:
    struct Request {
        std::string url;
        core::Json body;
        TransportResult answer;
    };

    explicit FakeTransport(std::deque<TransportResult> script = {})
        : m_script(std::move(script))
    {
    }

    TransportResult post(const std::string& url, const std::string& jsonBody) override
    {
        std::unique_lock lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held; });
        TransportResult answer = 200L;
        if (!m_script.empty()) {
            answer = m_script.front();
            m_script.pop_front();
        }
        m_requests.push_back({url, core::Json::parse(jsonBody), answer});
        return answer;
    }

    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Waits for the n-th request to reach `post`; the limit only keeps a broken client from
    // hanging the suite.
    bool waitUntilEntered(int n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_entered >= n; });
    }
    [[nodiscard]] std::vector<Request> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // The uuids of the events in the requests that the server acknowledged, in order.
    [[nodiscard]] std::vector<std::string> delivered() const
    {
        std::vector<std::string> uuids;
        for (const Request& request : requests()) {
            if (request.answer && *request.answer / 100 == 2) {
                for (const core::Json& event : request.body["batch"])
                    uuids.push_back(event["uuid"]);
            }
        }
        return uuids;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TransportResult> m_script;
    std::vector<Request> m_requests;
    int m_entered = 0;
    bool m_held = false;
};

class usage_client_test : public testing::StateFolderTest {
protected:
    std::unique_ptr<UsageClient> start(UsageSettings settings = {}, ClientOptions options = fastRetries())
    {
        if (settings.token.empty() && !m_keepEmptyToken)
            settings.token = "phc_test";
        if (settings.host.empty())
            settings.host = "http://127.0.0.1:8123";
        core::Result<std::unique_ptr<UsageClient>> client =
            UsageClient::create(settings, database(), transport, clock, options);
        if (!client) {
            ADD_FAILURE() << client.error().message;
            return nullptr;
        }
        return std::move(*client);
    }
    static ClientOptions fastRetries()
    {
        ClientOptions options;
        options.firstRetryDelay = 1ms;
        options.maxRetryDelay = 4ms;
        return options;
    }
    static UsageClient::Deadline soon() { return std::chrono::steady_clock::now() + 10s; }

    // Events as the next run will find them in state.sqlite3.
    std::vector<QueuedEvent> storedEvents() const
    {
        core::Result<std::unique_ptr<EventQueue>> queue = EventQueue::open(database());
        return queue ? (*queue)->peek(EventQueue::DEFAULT_CAPACITY) : std::vector<QueuedEvent>{};
    }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    bool m_keepEmptyToken = false;
};

TEST_F(usage_client_test, sends_captured_events_as_one_batch_to_the_batch_address)
{
    auto client = start();
    transport->hold();  // the first capture's request waits; the next two queue up behind it
    client->capture("timer-started", {{"duration", 1500}, {"type", "focus"}});
    ASSERT_TRUE(transport->waitUntilEntered(1));
    client->capture("autoplay-toggled", {{"enabled", true}});
    client->capture("preset-selected", {{"presetId", "deep-work"}});
    transport->release();
    EXPECT_TRUE(client->flush(soon()));

    const std::vector<FakeTransport::Request> requests = transport->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, "http://127.0.0.1:8123/batch/");
    const core::Json& body = requests[1].body;
    EXPECT_EQ(body["api_key"], "phc_test");
    EXPECT_EQ(body["sent_at"], "2023-11-14T22:13:20.000Z");
    ASSERT_EQ(body["batch"].size(), 2u);
    const core::Json& toggled = body["batch"][0];
    EXPECT_EQ(toggled["event"], "autoplay-toggled");
    EXPECT_TRUE(toggled["properties"]["enabled"].is_boolean());
    EXPECT_EQ(toggled["timestamp"], "2023-11-14T22:13:20.000Z");
    EXPECT_EQ(body["batch"][1]["event"], "preset-selected");
    // One anonymous id for every event, kept for the next run.
    const std::string id = requests[0].body["batch"][0]["properties"]["distinct_id"];
    EXPECT_EQ(toggled["properties"]["distinct_id"], id);
    EXPECT_EQ((*EventQueue::open(database()))->anonymousId(), id);
    EXPECT_NE(toggled["uuid"], body["batch"][1]["uuid"]);
    EXPECT_TRUE(storedEvents().empty());
}

// Events left by an earlier run (a restart, or a killed process) go out first, in batches, oldest first.
TEST_F(usage_client_test, a_restart_sends_what_an_earlier_run_queued_in_order)
{
    std::vector<std::string> queued;
    {
        auto queue = *EventQueue::open(database());
        for (int i = 0; i < 120; ++i) {
            queued.push_back("uuid-" + std::to_string(i));
            ASSERT_TRUE(
                queue->push({queued.back(), "{\"event\":\"timer-paused\",\"uuid\":\"" + queued.back() + "\"}"}));
        }
    }
    ClientOptions options = fastRetries();
    options.batchSize = 50;
    auto client = start({}, options);
    EXPECT_TRUE(client->flush(soon()));

    std::vector<std::size_t> sizes;
    for (const FakeTransport::Request& request : transport->requests())
        sizes.push_back(request.body["batch"].size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{50, 50, 20}));
    EXPECT_EQ(transport->delivered(), queued);
}

struct DeliveryCase {
    const char* what;
    std::deque<TransportResult> answers;
    std::vector<std::vector<int>> batches;  // the events of each request, by capture order
    std::vector<int> delivered;
};

// A server error or no answer keeps the batch for a later try; what a server acknowledged is
// never sent again, and a refused (4xx) batch is dropped with a log line.
TEST_F(usage_client_test, server_answers_decide_between_retry_and_drop)
{
    const DeliveryCase cases[] = {
        {"server error, no answer, then success",
         {503L, core::Error{"Connection refused"}, 200L},
         {{0}, {0, 1}, {0, 1}},
         {0, 1}},
        {"rate limited", {429L}, {{0}, {0, 1}}, {0, 1}},
        {"refused", {400L}, {{0}, {1}}, {1}},
    };
    for (const DeliveryCase& c : cases) {
        SCOPED_TRACE(c.what);
        resetDatabase();
        std::vector<std::string> warnings;
        const core::log::Sink previous = core::log::setSink(
            [&warnings](core::log::Level level, std::string_view /*category*/, std::string_view line) {
                if (level == core::log::Level::Warning)
                    warnings.emplace_back(line);
            });
        transport = std::make_shared<FakeTransport>(c.answers);
        auto client = start();
        transport->hold();
        client->capture("timer-started", {{"duration", 1500}, {"type", "focus"}});
        ASSERT_TRUE(transport->waitUntilEntered(1));
        client->capture("timer-paused", {{"duration", 1490}, {"type", "focus"}});
        transport->release();
        EXPECT_TRUE(client->flush(soon()));
        client.reset();
        core::log::setSink(previous);

        const std::vector<FakeTransport::Request> requests = transport->requests();
        ASSERT_EQ(requests.size(), c.batches.size());
        const std::vector<std::string> uuids = {requests[0].body["batch"][0]["uuid"],
                                                requests.back().body["batch"].back()["uuid"]};
        for (std::size_t r = 0; r < requests.size(); ++r) {
            std::vector<std::string> sent;
            for (const core::Json& event : requests[r].body["batch"])
                sent.push_back(event["uuid"]);
            std::vector<std::string> expected;
            for (int index : c.batches[r])
                expected.push_back(uuids[static_cast<std::size_t>(index)]);
            EXPECT_EQ(sent, expected) << "request " << r;
        }
        std::vector<std::string> expectedDelivered;
        for (int index : c.delivered)
            expectedDelivered.push_back(uuids[static_cast<std::size_t>(index)]);
        EXPECT_EQ(transport->delivered(), expectedDelivered);
        EXPECT_EQ(warnings.size(), c.delivered.size() < 2 ? 1u : 0u);
        EXPECT_TRUE(storedEvents().empty());
    }
}

// With the server down and the next try far off, exit does not wait for it: the events stay
// in state.sqlite3 and the next run sends them, with the uuids they were captured with.
TEST_F(usage_client_test, events_kept_through_an_outage_are_sent_by_the_next_run)
{
    transport = std::make_shared<FakeTransport>(std::deque<TransportResult>(3, 503L));
    ClientOptions patient;
    patient.firstRetryDelay = 1h;
    auto first = start({}, patient);
    first->capture("theme-changed", {{"theme", "forest"}});
    first->capture("themeMode-changed", {{"newMode", "dark"}});
    EXPECT_FALSE(first->flush(soon()));
    first.reset();
    std::vector<std::string> captured;
    for (const QueuedEvent& event : storedEvents())
        captured.push_back(event.uuid);
    ASSERT_EQ(captured.size(), 2u);

    transport = std::make_shared<FakeTransport>();
    auto second = start();
    EXPECT_TRUE(second->flush(soon()));
    EXPECT_EQ(transport->delivered(), captured);
    EXPECT_TRUE(storedEvents().empty());
}

TEST_F(usage_client_test, turned_off_it_neither_sends_nor_stores_and_do_not_track_drops_what_is_queued)
{
    struct Case {
        const char* what;
        std::string token;
        bool doNotTrack;
        bool leftOverKept;
    };
    const Case cases[] = {{"empty token", "", false, true}, {"do not track", "phc_test", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetDatabase();
        ASSERT_TRUE((*EventQueue::open(database()))->push({"left-over", "{}"}));
        m_keepEmptyToken = true;
        UsageSettings settings;
        settings.token = c.token;
        settings.host = "not checked when off";
        settings.doNotTrack = c.doNotTrack;
        auto client = start(settings);
        ASSERT_NE(client, nullptr);
        EXPECT_FALSE(client->enabled());
        client->capture("timer-started", {{"duration", 1500}, {"type", "focus"}});
        client.reset();
        EXPECT_TRUE(transport->requests().empty());
        // An event left by a run that was allowed to send stays unsent; asked not to be tracked,
        // the program drops it, as turning sending off does.
        ASSERT_EQ(storedEvents().size(), c.leftOverKept ? 1u : 0u);
        if (c.leftOverKept) {
            EXPECT_EQ(storedEvents()[0].uuid, "left-over");
        }
    }
    for (const char* asks : {"1", "true", "TRUE", "Yes", "yes"})
        EXPECT_TRUE(doNotTrackRequested(asks)) << asks;
    for (const char* value : {"", "0", "false", "no", "2", " 1"})
        EXPECT_FALSE(doNotTrackRequested(value)) << value;
    EXPECT_FALSE(doNotTrackRequested(nullptr));
}

// Waiting for the user's word, the client sends nothing and keeps what it has. Not allowed, it
// drops all of it, in memory and in the database, and every later event; allowed again, it sends
// what comes after.
TEST_F(usage_client_test, sends_only_while_the_user_allows_it_and_drops_the_queue_when_not)
{
    ASSERT_TRUE((*EventQueue::open(database()))->push({"left-over", "{}"}));
    ClientOptions options = fastRetries();
    options.waitForConsent = true;
    {
        auto client = start({}, options);
        client->capture("timer-started", {{"duration", 1500}, {"type", "focus"}});
        EXPECT_FALSE(client->flush(soon()));
        EXPECT_EQ(storedEvents().size(), 2u);
    }
    {
        auto client = start({}, options);
        client->setAllowed(false);
        client->capture("timer-paused", {{"duration", 1400}, {"type", "focus"}});
        EXPECT_TRUE(client->flush(soon()));
        EXPECT_TRUE(storedEvents().empty());
    }
    {
        auto client = start({}, options);
        client->setAllowed(true);
        client->capture("timer-reset", {{"timeSpent", 1400}, {"resetTo", 1500}, {"type", "focus"}});
        client->setAllowed(false);
        client->capture("dropped", {});
        client->setAllowed(true);
        client->capture("preset-selected", {{"presetId", "deep-work"}});
        EXPECT_TRUE(client->flush(soon()));
    }
    std::vector<std::string> sent;
    for (const FakeTransport::Request& request : transport->requests()) {
        for (const core::Json& event : request.body["batch"])
            sent.push_back(event["event"]);
    }
    // The reset may have gone out before the user said no; nothing captured while not allowed does.
    EXPECT_EQ(sent.back(), "preset-selected");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "dropped"), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "timer-paused"), 0);
    EXPECT_TRUE(storedEvents().empty());
}

TEST_F(usage_client_test, capture_returns_while_the_server_does_not_answer)
{
    auto client = start();
    transport->hold();
    client->capture("timer-started", {{"duration", 1500}, {"type", "focus"}});
    ASSERT_TRUE(transport->waitUntilEntered(1));
    for (int i = 0; i < 200; ++i)
        client->capture("timer-paused", {{"duration", 1500 - i}, {"type", "focus"}});
    // Every capture returned, and the first request is still waiting for its answer.
    EXPECT_TRUE(transport->requests().empty());
    transport->release();
    EXPECT_TRUE(client->flush(soon()));
    EXPECT_EQ(transport->delivered().size(), 201u);
}

TEST_F(usage_client_test, flush_gives_up_at_its_deadline)
{
    auto client = start();
    transport->hold();
    client->capture("mini-timer-toggled", {{"open", true}});
    ASSERT_TRUE(transport->waitUntilEntered(1));
    // Captured while the request hangs, as the page leave at a window's close is.
    client->capture("$pageleave", {{"$current_url", "/"}});
    EXPECT_FALSE(client->flush(std::chrono::steady_clock::now() + 20ms));
    // Both are in the database for the next run: the one being sent and the one after it.
    std::vector<std::string> names;
    for (const QueuedEvent& event : storedEvents())
        names.push_back(core::Json::parse(event.body)["event"]);
    EXPECT_EQ(names, (std::vector<std::string>{"mini-timer-toggled", "$pageleave"}));
    client.reset();  // no second wait
    transport->release();
}

TEST_F(usage_client_test, an_unusable_host_is_refused)
{
    UsageSettings settings;
    settings.token = "phc_test";
    settings.host = "http://example.com";
    const core::Result<std::unique_ptr<UsageClient>> client =
        UsageClient::create(settings, database(), transport, clock);
    ASSERT_FALSE(client);
    EXPECT_NE(client.error().message.find("https"), std::string::npos);
}

}  // namespace
}  // namespace budtick::usage
