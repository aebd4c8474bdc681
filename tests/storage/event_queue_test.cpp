/*
 * Follows usage events through the queue: push stores them in order, peek or claim hands them out
 * from the oldest, remove deletes those that were sent, and release gives back the rest. Reopening
 * the same file stands for a restart, and two queues open at once stand for two running copies.
 * Other tests cover the bound on stored events, the identity kept beside them and damaged rows.
 */
#include "storage/event_queue.h"

#include <gtest/gtest.h>

#include "storage/raw_file.h"
#include "support/fakes.h"
#include "support/state_folder_test.h"

namespace budtick::storage {
namespace {

using event_queue_test = testing::StateFolderTest;

// Never returns null: if the file cannot be opened, the failure is recorded and an in-memory queue
// takes its place, so the test can run on to its end without a crash.
std::unique_ptr<EventQueue> openQueue(const std::filesystem::path& file, std::size_t capacity)
{
    core::Result<std::unique_ptr<EventQueue>> queue = EventQueue::open(file, capacity);
    if (!queue) {
        ADD_FAILURE() << queue.error().message;
        return EventQueue::inMemory(capacity);
    }
    return std::move(*queue);
}

std::vector<std::string> uuidsOf(const std::vector<QueuedEvent>& events)
{
    std::vector<std::string> uuids;
    for (const QueuedEvent& event : events)
        uuids.push_back(event.uuid);
    return uuids;
}

// What the queue holds after a restart is what was pushed and not removed, in the same order,
// with the oldest gone once the bound was reached.
TEST_F(event_queue_test, keeps_the_newest_events_in_order_across_a_reopen)
{
    {
        // With room for 3, pushing d drops a and pushing e drops b, which leaves c, d and e.
        auto queue = openQueue(database(), 3);
        for (const char* uuid : {"a", "b", "c", "d", "e"})
            ASSERT_TRUE(queue->push({uuid, std::string("{\"n\":\"") + uuid + "\"}"}));
        EXPECT_EQ(queue->takeDropped(), 2u);
        // Taking the count also resets it, so the same two losses are not reported twice.
        EXPECT_EQ(queue->takeDropped(), 0u);
        EXPECT_EQ(uuidsOf(queue->peek(2)), (std::vector<std::string>{"c", "d"}));
        // Removes from the middle, by uuid rather than from the front: c and e stay, in that
        // order.
        ASSERT_TRUE(queue->remove({"d"}));
    }
    auto reopened = openQueue(database(), 3);
    const std::vector<QueuedEvent> kept = reopened->peek(10);
    EXPECT_EQ(uuidsOf(kept), (std::vector<std::string>{"c", "e"}));
    EXPECT_EQ(kept.back().body, "{\"n\":\"e\"}");

    // A smaller bound on the next run drops the oldest at once.
    reopened.reset();
    // The file still holds c and e, so a bound of 1 drops c while opening, and that loss is
    // counted like one caused by a push.
    auto smaller = openQueue(database(), 1);
    EXPECT_EQ(uuidsOf(smaller->peek(10)), std::vector<std::string>{"e"});
    EXPECT_EQ(smaller->takeDropped(), 1u);
}

TEST_F(event_queue_test, anonymous_id_is_made_once_per_installation)
{
    std::string first;
    {
        auto queue = openQueue(database(), 10);
        first = queue->anonymousId();
        EXPECT_EQ(queue->anonymousId(), first);
    }
    EXPECT_EQ(first.size(), 36u);
    // In a UUID's 8-4-4-4-12 layout, index 14 follows 8 + 1 + 4 + 1 characters and holds the
    // version digit; 4 means randomly generated.
    EXPECT_EQ(first[14], '4');
    EXPECT_EQ(openQueue(database(), 10)->anonymousId(), first);
    EXPECT_NE(EventQueue::inMemory()->anonymousId(), first);
}

TEST_F(event_queue_test, damaged_rows_and_a_damaged_identity_are_dropped_and_replaced_not_sent)
{
    {
        auto queue = openQueue(database(), 10);  // makes the tables
        ASSERT_TRUE(queue->push({"good", R"({"event":"timer-started"})"}));
    }
    {
        const RawFile file(database());
        // Four rows are bad in different ways: not JSON, not valid UTF-8, no uuid, and an array
        // instead of an object. The sound row comes last, to show that loading goes on past the
        // damaged ones.
        file.exec("INSERT INTO usage_events(uuid, body) VALUES ('text', 'not json'),"
                  " ('utf8', CAST(X'7B2265223A22FF227D' AS TEXT)), (NULL, '{\"event\":\"x\"}'),"
                  " ('array', '[1]'), ('late', '{\"event\":\"timer-paused\"}');");
        file.exec("INSERT OR REPLACE INTO usage_identity(key, value) VALUES ('distinct_id', CAST(X'FFFE' AS TEXT));");
    }
    testing::LogCapture log;
    auto queue = openQueue(database(), 10);
    EXPECT_EQ(uuidsOf(queue->peek(10)), (std::vector<std::string>{"good", "late"}));
    const std::string id = queue->anonymousId();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(log.lines.size(), 2u) << "one line for the rows, one for the identity";

    const RawFile file(database());
    // The damaged rows are deleted from the file too, not just skipped in memory, so the next
    // start does not meet them again.
    EXPECT_EQ(file.rows("SELECT uuid FROM usage_events ORDER BY seq;"),
              (std::vector<std::vector<std::string>>{{"good"}, {"late"}}));
    // The replacement identity is stored in place of the damaged one, so later runs keep using it.
    EXPECT_EQ(file.rows("SELECT value FROM usage_identity;"), (std::vector<std::vector<std::string>>{{id}}));
}

TEST_F(event_queue_test, two_copies_on_one_file_send_each_event_once)
{
    {
        auto first = openQueue(database(), 10);
        for (const char* uuid : {"a", "b", "c"})
            ASSERT_TRUE(first->push({uuid, "{}"}));
    }
    auto one = openQueue(database(), 10);
    auto two = openQueue(database(), 10);
    // The time is passed in, so the test can let a claim expire without waiting. A failed claim is
    // recorded and gives an empty list.
    const auto claim = [](EventQueue& queue, std::int64_t nowMs) {
        core::Result<std::vector<QueuedEvent>> claimed = queue.claim(10, nowMs);
        EXPECT_TRUE(claimed) << claimed.error().message;
        return claimed ? uuidsOf(*claimed) : std::vector<std::string>{};
    };
    EXPECT_EQ(claim(*one, 1000), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(claim(*two, 1001).empty()) << "claimed by the other copy";

    ASSERT_TRUE(one->release());  // its send failed
    EXPECT_EQ(claim(*two, 1002), (std::vector<std::string>{"a", "b", "c"}));
    // Removed before the release, so a and b are gone by the time the claims are given up, and c
    // alone becomes free.
    ASSERT_TRUE(two->remove({"a", "b"}));  // sent
    ASSERT_TRUE(two->release());
    EXPECT_EQ(claim(*one, 1003), std::vector<std::string>{"c"});
    EXPECT_EQ(one->size(), 1u) << "what the other copy sent is forgotten";

    // A claim is free again after a while, and at once when the copy that made it has ended.
    EXPECT_TRUE(claim(*two, 1004).empty());
    // The claim on c dates from 1003. At 1004 it still held; one millisecond past the timeout it
    // can be taken over.
    EXPECT_EQ(claim(*two, 1003 + EventQueue::CLAIM_TIMEOUT_MS + 1), std::vector<std::string>{"c"});
    // Puts the claim in the name of a copy that is not running. At 5001 it is 1 ms old, the same
    // age at which a live copy's claim was respected above, so the timeout cannot be what frees
    // it.
    RawFile(database()).exec("UPDATE usage_events SET claim = '2147483646:ended', claimed_at = 5000;");
    EXPECT_EQ(claim(*one, 5001), std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace budtick::storage
