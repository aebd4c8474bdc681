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
    connection.disconnect();  // must not touch the destroyed signal
    SUCCEED();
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
