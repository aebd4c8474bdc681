#include "core/signal.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace budtick::core {
namespace {

TEST(signal_test, slots_may_disconnect_themselves_and_others_while_it_is_emitted)
{
    Signal<int> signal;
    std::vector<std::string> calls;
    Signal<int>::Connection first;
    Signal<int>::Connection third;
    first = signal.connect([&](int value) {
        calls.push_back("first " + std::to_string(value));
        first.disconnect();
        third.disconnect();
    });
    signal.connect([&](int value) { calls.push_back("second " + std::to_string(value)); });
    third = signal.connect([&](int value) { calls.push_back("third " + std::to_string(value)); });

    signal.notify(1);
    signal.notify(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "second 2"}));
}

TEST(signal_test, a_slot_connected_during_emission_runs_from_the_next_one_on)
{
    Signal<> signal;
    int late = 0;
    bool connected = false;
    signal.connect([&] {
        if (!connected) {
            connected = true;
            signal.connect([&] { ++late; });
        }
    });
    signal.notify();
    EXPECT_EQ(late, 0);
    signal.notify();
    EXPECT_EQ(late, 1);
}

TEST(signal_test, a_slot_may_emit_again_and_each_emission_reaches_every_slot_once)
{
    Signal<int> signal;
    std::vector<int> seen;
    signal.connect([&](int depth) {
        seen.push_back(depth);
        if (depth < 2)
            signal.notify(depth + 1);
    });
    signal.connect([&](int depth) { seen.push_back(10 + depth); });
    signal.notify(0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 12, 11, 10}));
}

TEST(signal_test, a_connection_outliving_its_signal_disconnects_harmlessly)
{
    Signal<>::Connection connection;
    {
        Signal<> signal;
        connection = signal.connect([] {});
    }
    // Nothing to look at afterwards: touching the destroyed signal would be a use after free,
    // which the sanitizer build of the tests reports.
    connection.disconnect();
    SUCCEED();
}

// Pages connect when they are built and disconnect when they go, for as long as the program
// runs: the connections they leave must not pile up for every later emission to walk.
TEST(signal_test, connecting_and_disconnecting_any_number_of_times_keeps_only_the_live_connections)
{
    Signal<int> signal;
    int total = 0;
    const Signal<int>::ScopedConnection kept = signal.connect([&](int value) { total += value; });
    for (int cycle = 0; cycle < 100'000; ++cycle) {
        const Signal<int>::ScopedConnection page = signal.connect([&](int value) { total += value; });
        signal.notify(1);
    }
    EXPECT_EQ(signal.connectionCount(), 1U);
    EXPECT_EQ(total, 200'000);

    // Dropped while an emission runs: the entries keep their places until it ends, nested
    // emissions included, and are gone afterwards.
    std::vector<Signal<int>::Connection> pages;
    for (int page = 0; page < 1'000; ++page)
        pages.push_back(signal.connect([](int) {}));
    Signal<int>::ScopedConnection dropper = signal.connect([&](int depth) {
        if (depth == 0)
            signal.notify(1);
        for (auto& page : pages)
            page.disconnect();
        EXPECT_GE(signal.connectionCount(), 1'002U);
    });
    signal.notify(0);
    EXPECT_EQ(signal.connectionCount(), 2U);
}

TEST(signal_test, the_owner_of_the_signal_may_go_inside_a_slot)
{
    struct Owner {
        Signal<> changed;
    };
    auto owner = std::make_unique<Owner>();
    int after = 0;
    owner->changed.connect([&] { owner.reset(); });
    owner->changed.connect([&] { ++after; });
    owner->changed.notify();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(after, 0) << "slots of a destroyed signal are not called";
}

}  // namespace
}  // namespace budtick::core
