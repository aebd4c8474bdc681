/*
 * Checks what happens to writes made while the store cannot save them. They are held, and a later
 * flushPending brings them to the stored entries. The first test interrupts a store already in
 * use, where the held writes win; the second starts closed, where text already stored wins.
 */
#include "core/key_value_store.h"

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/memory_key_value_store.h"

namespace budtick::core {
namespace {

using testing::MemoryKeyValueStore;

TEST(key_value_store_test, a_refused_transaction_stays_whole_and_is_saved_whole_later)
{
    MemoryKeyValueStore store;
    ASSERT_TRUE(store.write("sessions", "s0"));
    store.setUnavailable(true);  // as a full disk would refuse it
    {
        // Both writes belong to this batch, which ends with the block, before the checks below.
        const KeyValueStore::Transaction batch(&store);
        (void)store.write("sessions", "s1");
        (void)store.write("timer-store", "t1");
    }
    EXPECT_TRUE(store.hasPending());
    // The stored entries still show the old state, while read already answers with the held text.
    EXPECT_EQ(store.entries(), (MemoryKeyValueStore::Entries{{"sessions", "s0"}}));
    EXPECT_EQ(store.read("timer-store"), "t1");

    store.setUnavailable(false);
    // Counted after the refusal, so the one extra commit below proves that both keys were saved
    // together.
    const int commits = store.commitCount();
    EXPECT_TRUE(store.flushPending());
    EXPECT_EQ(store.commitCount(), commits + 1);
    EXPECT_EQ(store.entries(), (MemoryKeyValueStore::Entries{{"sessions", "s1"}, {"timer-store", "t1"}}));
}

TEST(key_value_store_test, writes_made_before_a_late_open_that_nobody_makes_again_never_replace_stored_text)
{
    MemoryKeyValueStore store;
    ASSERT_TRUE(store.write("kept", "stored"));
    store.startClosed();
    testing::LogCapture log;
    (void)store.write("kept", "initial");
    (void)store.write("new", "first");
    EXPECT_FALSE(store.flushPending()) << "still held";

    store.setUnavailable(false);
    EXPECT_TRUE(store.flushPending());
    // "new" had nothing stored, so its held write is saved; "kept" had, so its write is dropped
    // with a warning.
    EXPECT_EQ(store.entries(), (MemoryKeyValueStore::Entries{{"kept", "stored"}, {"new", "first"}}));
    EXPECT_EQ(store.read("kept"), "stored");
    EXPECT_TRUE(log.contains(log::Level::Warning, "changes to \"kept\""));
}

}  // namespace
}  // namespace budtick::core
