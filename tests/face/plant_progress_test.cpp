#include "face/plant_progress.h"

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_player.h"

namespace budtick::face {
namespace {

using testing::FakePlayer;

core::PlantAnimation plant(const char* id, double growthEndFrame, double frames, double fps)
{
    auto document = std::make_shared<const core::AnimationText>(core::Json{{"op", frames}, {"fr", fps}});
    return {id, id, document, growthEndFrame};
}

const core::PlantAnimation PEACE_LILY = plant("peace-lily", 102, 144, 24);
const core::PlantAnimation SNAKE_PLANT = plant("snake-plant", 310, 429.3, 60);

// Sessions before the active one are done and those after it upcoming; a negative index marks all
// of them done, which is a finished plan. Each call returns a new list, even for equal contents.
core::SessionList planOf(const std::vector<double>& minutes, int active)
{
    std::vector<core::Session> sessions;
    for (std::size_t i = 0; i < minutes.size(); ++i) {
        const int index = static_cast<int>(i);
        sessions.push_back({std::to_string(i), minutes[i], i % 2 ? "break" : "focus",
                            index < active || active < 0 ? "done"
                                : index == active        ? "active"
                                                         : "upcoming"});
    }
    return std::make_shared<const std::vector<core::Session>>(std::move(sessions));
}

struct Fixture {
    std::shared_ptr<FakePlayer::Log> log = std::make_shared<FakePlayer::Log>();
    PlantProgress layer{[this](const core::AnimationDocument& document) {
        const core::Json read = document->json();
        return std::make_unique<FakePlayer>(read["op"].get<double>(),
                                            read["op"].get<double>() / read["fr"].get<double>(), log);
    }};
    FaceState state;

    const FakePlayer& player() const { return *static_cast<const FakePlayer*>(layer.player()); }
    void show() { layer.update(state); }
    // Moves the player's clock and the time left by the same amount before each update, so the
    // layer finds a playing plant already where the state wants it.
    void runSeconds(double seconds, int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            log->clockSeconds += seconds / ticks;
            state.timeLeft -= seconds / ticks;
            show();
        }
    }
};

TEST(plant_progress_test, a_plans_measure_is_shared_by_its_list_and_never_taken_for_another_list)
{
    const core::SessionList plan = planOf({25, 5, 25, 15}, 2);
    const std::shared_ptr<const PlanMeasure> measure = measureOf(plan);
    EXPECT_EQ(measure->firstOpen, 2u);
    EXPECT_FALSE(measure->finished);
    const std::vector<double> shares{0, 25.0 / 70, 30.0 / 70, 55.0 / 70, 1};
    ASSERT_EQ(measure->startShares.size(), shares.size());
    for (std::size_t i = 0; i < shares.size(); ++i)
        EXPECT_DOUBLE_EQ(measure->startShares[i], shares[i]);
    EXPECT_EQ(measureOf(plan), measure) << "a face made again for the same plan does not walk it again";

    // A new list, however much like one gone before it (and maybe where it was), is measured.
    for (int round = 0; round < 4; ++round) {
        const bool done = round % 2 == 0;
        const core::SessionList list = planOf({25, 5, 25, 15}, done ? -1 : 0);
        EXPECT_EQ(measureOf(list)->finished, done) << round;
        EXPECT_EQ(measureOf(list)->firstOpen, done ? 4u : 0u) << round;
    }
    // More lists shown in turn than are kept: each still has its own.
    std::vector<core::SessionList> lists;
    for (int active = 0; active < 6; ++active)
        lists.push_back(planOf({25, 5, 25, 5, 25, 15}, active));
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < lists.size(); ++i)
            EXPECT_EQ(measureOf(lists[i])->firstOpen, i);
    }
    EXPECT_EQ(measureOf(plan)->firstOpen, 2u);
    EXPECT_TRUE(measureOf(nullptr)->startShares.empty());
}

TEST(plant_progress_test, places_the_plant_at_the_plans_point_for_either_plant)
{
    struct Case {
        core::PlantAnimation plant;
        double frame;
    };
    // The first two sessions' 30 minutes and 600 s of the third make 40 of 130 minutes: 40 / 130 ×
    // 102 = 31.38 frames, or × 310 = 95.38.
    for (const Case& c : {Case{PEACE_LILY, 31.38}, Case{SNAKE_PLANT, 95.38}}) {
        Fixture f;
        f.state.plant = c.plant;
        f.state.sessions = planOf({25, 5, 25, 5, 25, 5, 25, 15}, 2);
        f.state.activeSessionIndex = 2;
        f.state.sessionLength = 1500;
        f.state.timeLeft = 900;
        f.state.status = core::TimerStatus::Paused;
        f.show();
        EXPECT_NEAR(f.player().currentFrame(), c.frame, 0.005) << c.plant.id;
        EXPECT_FALSE(f.player().isPlaying());
        if (c.plant.id == "peace-lily") {
            // Growing 102 frames over 7800 s takes 0.01308 frames a second, which is 0.000545 of
            // the document's 24 fps. The speed is set even while paused.
            EXPECT_NEAR(f.player().speed(), 0.000545, 0.000001);
        }
    }
}

TEST(plant_progress_test, one_session_grows_to_the_end_without_reseeking_on_ticks_then_blooms)
{
    Fixture f;
    f.state.plant = PEACE_LILY;
    f.state.sessions = planOf({10}, 0);
    f.state.activeSessionIndex = 0;
    f.state.sessionLength = f.state.timeLeft = 600;
    f.show();
    EXPECT_EQ(f.player().currentFrame(), 0);

    f.state.status = core::TimerStatus::Running;
    f.show();
    // Taken after the switch to running, so the seeks of the first two updates do not count.
    const int seeks = f.log->seeks;
    f.runSeconds(300, 300);
    EXPECT_NEAR(f.player().currentFrame(), 51, 1e-6);
    EXPECT_EQ(f.log->seeks, seeks) << "ticks must not re-seek";
    EXPECT_EQ(f.log->loads, 1) << "ticks must not reload";

    // Pause and resume: no jump.
    f.state.status = core::TimerStatus::Paused;
    f.show();
    // The clock runs on while the time left stands still; a player that kept playing would be 10.2
    // frames further on.
    f.log->clockSeconds += 60;
    f.state.status = core::TimerStatus::Running;
    f.show();
    EXPECT_NEAR(f.player().currentFrame(), 51, 1e-6);

    f.state.sessions = planOf({10}, -1);
    f.state.activeSessionIndex.reset();
    f.state.status = core::TimerStatus::Idle;
    f.state.timeLeft = f.state.sessionLength = 0;
    f.show();
    EXPECT_EQ(f.log->calls.back(), "goToAndPlay:102.000000");
    EXPECT_EQ(f.player().speed(), 1);
    // At normal speed 1.75 s is 42 frames; 102 + 42 = 144, and the player holds at 143.
    f.log->clockSeconds += 1.75;
    EXPECT_EQ(f.player().currentFrame(), 143);
}

TEST(plant_progress_test, skipping_jumps_to_the_next_stretch_and_waits)
{
    Fixture f;
    f.state.plant = PEACE_LILY;
    f.state.sessions = planOf({10, 10}, 0);
    f.state.activeSessionIndex = 0;
    f.state.sessionLength = f.state.timeLeft = 600;
    f.state.status = core::TimerStatus::Running;
    f.show();
    f.runSeconds(60, 60);

    f.state.sessions = planOf({10, 10}, 1);
    f.state.activeSessionIndex = 1;
    f.state.timeLeft = 600;
    f.state.status = core::TimerStatus::Idle;
    f.show();
    // The second of two equal sessions starts at half of the 102 frames, although just 60 s of the
    // first had passed.
    EXPECT_NEAR(f.player().currentFrame(), 51, 1e-9);
    f.log->clockSeconds += 30;
    EXPECT_NEAR(f.player().currentFrame(), 51, 1e-9);
    EXPECT_FALSE(f.player().isPlaying());

    // Auto-play: the new stretch stands still for one tick, then grows on.
    f.state.status = core::TimerStatus::Running;
    f.state.sessions = planOf({10, 10}, 1);  // the store writes a new list at the boundary
    f.show();
    EXPECT_FALSE(f.player().isPlaying());
    f.runSeconds(1, 1);
    EXPECT_TRUE(f.player().isPlaying());
}

TEST(plant_progress_test, odd_states_and_plant_swaps)
{
    Fixture f;
    f.state.plant = PEACE_LILY;
    f.state.sessions = planOf({10, 5}, 0);
    f.state.activeSessionIndex.reset();  // only possible from inconsistent stored state
    f.state.timeLeft = 100;
    f.show();
    EXPECT_EQ(f.player().currentFrame(), 0);
    EXPECT_FALSE(f.player().isPlaying());

    // The list still marks the first session active; the frame follows the index.
    f.state.activeSessionIndex = 1;
    f.state.sessionLength = f.state.timeLeft = 300;
    f.show();
    EXPECT_NEAR(f.player().currentFrame(), 68, 1e-9);  // 10 of 15 minutes of 102 frames

    f.state.plant = SNAKE_PLANT;
    f.show();
    EXPECT_EQ(f.log->loads, 2);
    EXPECT_NEAR(f.player().currentFrame(), 310.0 * 2 / 3, 1e-9);

    f.state.sessions = planOf({}, 0);
    f.show();
    EXPECT_FALSE(f.layer.isShown());
}

TEST(plant_progress_test, huge_stored_values_keep_the_plant_on_its_growth)
{
    static_assert(std::is_same_v<decltype(FaceState::status), core::TimerStatus>, "the face reads the store's status");
    struct Case {
        const char* what;
        std::vector<double> minutes;
        double timeLeft;
        double frame;  // where the second session's stretch of 102 frames puts the plant
    };
    // The time left counts as no less than zero and no more than the session, and not-a-number
    // counts as a full session, so the second of two 10 minute sessions runs from 51 to 102. After
    // 1e300 minutes, a session of 0.1 starts practically at 102. In the first case 1e308 × 60 is
    // already infinite.
    const Case cases[] = {
        {"durations whose seconds overflow, 600 s before the end", {1e308, 1e308}, 600, 102},
        {"a time left of 1e19 s in a 10 minute session", {10, 10}, 1e19, 51},
        {"a time left below zero", {10, 10}, -1e19, 102},
        {"a time left that is not a number", {10, 10}, std::nan(""), 51},
        {"a tiny session after a huge one", {1e300, 0.1}, 6, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.state.plant = PEACE_LILY;
        f.state.sessions = planOf(c.minutes, 1);
        f.state.activeSessionIndex = 1;
        f.state.sessionLength = c.minutes[1] * 60;
        f.state.timeLeft = c.timeLeft;
        f.state.status = core::TimerStatus::Running;
        f.show();
        EXPECT_TRUE(std::isfinite(f.player().currentFrame()));
        EXPECT_NEAR(f.player().currentFrame(), c.frame, 1e-6);
        EXPECT_TRUE(std::isfinite(f.player().speed()));
        EXPECT_GE(f.player().speed(), 0);
    }
}

}  // namespace
}  // namespace budtick::face
