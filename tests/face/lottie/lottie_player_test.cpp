#include "face/lottie/lottie_player.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "lottie_test_support.h"

namespace budtick::face {
namespace {

using testing::documentFrom;
using testing::FakeClock;
using testing::plantDocument;

class lottie_player_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Player and test share a thread, so the slot runs inside the call that changes the frame
        // and the count is up to date when that call returns.
        QObject::connect(&player, &LottiePlayer::frameChanged, &player, [this] { ++frameChanges; });
    }

    // Loads a plant and forgets the signal that the load itself sent.
    void loadPlant(const char* id)
    {
        player.load(plantDocument(id));
        ASSERT_TRUE(player.isReady());
        frameChanges = 0;
    }

    // Lets `ms` of clock time pass the way the event loop would: waking the player each time
    // its timer is due. Returns the number of wake-ups.
    int run(std::int64_t ms)
    {
        int wakeUps = 0;
        // A negative interval means that the player wants no timer. The last step is cut to the
        // time left: 40 ms at an interval of 16 runs as 16, 16 and 8, three wake-ups.
        while (ms > 0 && player.wakeUpIntervalMs() >= 0) {
            const std::int64_t step = std::min<std::int64_t>(player.wakeUpIntervalMs(), ms);
            clock.advanceMs(step);
            ms -= step;
            player.advance();
            ++wakeUps;
        }
        // If the player stopped early, the rest of the time still passes, so the clock moves by
        // the full `ms` in either case.
        clock.advanceMs(ms);
        return wakeUps;
    }

    // The player is built on this clock, so the clock is declared first: members are constructed
    // in this order and destroyed in reverse.
    FakeClock clock;
    LottiePlayer player{clock};
    int frameChanges = 0;
};

TEST_F(lottie_player_test, reads_length_and_duration_from_the_document)
{
    struct Case {
        const char* plant;
        double frames;
        double seconds;
        double frameRate;
        double lastFrame;
    };
    // The last frame lies one below the length: 144 frames at 24 fps last 6 s and end on 143. The
    // second plant goes into the same player, so values left from the first would show.
    for (const auto& [plant, frames, seconds, frameRate, lastFrame] :
         {Case{"peace-lily", 144, 6, 24, 143}, Case{"snake-plant", 429.3, 7.155, 60, 428.3}}) {
        loadPlant(plant);
        EXPECT_DOUBLE_EQ(player.totalFrames(), frames) << plant;
        EXPECT_DOUBLE_EQ(player.duration(), seconds) << plant;
        EXPECT_DOUBLE_EQ(player.frameRate(), frameRate) << plant;
        EXPECT_DOUBLE_EQ(player.totalFrames() / player.duration(), frameRate) << plant;
        EXPECT_NEAR(player.lastFrame(), lastFrame, 1e-9) << plant;
        EXPECT_EQ(player.currentFrame(), 0) << plant;
        EXPECT_FALSE(player.isPlaying()) << plant;
        EXPECT_EQ(player.speed(), 1) << plant;
    }
}

TEST_F(lottie_player_test, the_bloom_plays_once_and_stops_on_the_last_frame)
{
    struct Case {
        const char* plant;
        double from;
        double seconds;  // from the growth end to the last frame at speed 1
    };
    for (const auto& [plant, from, seconds] :
         {Case{"peace-lily", 102, (143.0 - 102) / 24}, Case{"snake-plant", 310, (428.3 - 310) / 60}}) {
        loadPlant(plant);
        player.goToAndPlay(from);
        EXPECT_TRUE(player.isPlaying()) << plant;
        EXPECT_EQ(player.wakeUpIntervalMs(), 16) << plant << ": plays at display rate";

        // Stops about 20 ms short of the end. For the peace lily, 41 frames at 24 fps take 1708
        // ms, so it runs 1688 ms and stands at 102 + 1.688 * 24 = 142.512.
        const auto beforeEndMs = static_cast<std::int64_t>(seconds * 1000) - 20;
        run(beforeEndMs);
        EXPECT_TRUE(player.isPlaying()) << plant;
        EXPECT_NEAR(player.currentFrame(), from + beforeEndMs / 1000.0 * player.frameRate(), 1e-6) << plant;

        // Goes about 20 ms past the end. The second 16 ms wake-up crosses it and stops the player,
        // and run() lets the remaining 8 ms pass without waking it.
        run(40);
        EXPECT_FALSE(player.isPlaying()) << plant;
        EXPECT_NEAR(player.currentFrame(), player.lastFrame(), 1e-9) << plant;
        EXPECT_EQ(player.wakeUpIntervalMs(), -1) << plant << ": no wake-ups once stopped";

        // Kept to show that five more seconds and another advance() send no further signal.
        const int changes = frameChanges;
        clock.advanceMs(5000);
        player.advance();
        EXPECT_NEAR(player.currentFrame(), player.lastFrame(), 1e-9) << plant << ": does not loop";
        EXPECT_EQ(frameChanges, changes) << plant;
    }
}

TEST_F(lottie_player_test, advances_by_clock_time_times_speed)
{
    loadPlant("peace-lily");
    player.setSpeed(0.5);
    player.goToAndPlay(10);
    clock.advanceMs(1000);
    // Read without advance(): the position comes from the clock at the moment of asking. 10 + 1 s
    // * 24 * 0.5 = 22.
    EXPECT_DOUBLE_EQ(player.currentFrame(), 22) << "12 frames in a second at half of 24 fps";

    // A new speed applies from now on; the frames already covered stay.
    player.setSpeed(2);
    clock.advanceMs(500);
    // 22 + 0.5 s * 24 * 2 = 46. Applying the new speed to the whole 1.5 s would give 82 instead.
    EXPECT_DOUBLE_EQ(player.currentFrame(), 46);
    EXPECT_EQ(player.speed(), 2);

    // Paints or wake-ups do not move it; only the clock does.
    for (int i = 0; i < 10; ++i)
        player.advance();
    EXPECT_DOUBLE_EQ(player.currentFrame(), 46);

    // Negative and non-finite speeds are dropped and the old speed stays. Zero, set further down,
    // is accepted and holds the frame.
    for (double ignored : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        player.setSpeed(ignored);
    EXPECT_EQ(player.speed(), 2);

    player.setSpeed(0);
    EXPECT_EQ(player.wakeUpIntervalMs(), -1) << "nothing to wake for at speed 0";
    clock.advanceMs(60'000);
    EXPECT_DOUBLE_EQ(player.currentFrame(), 46);
}

TEST_F(lottie_player_test, play_and_pause_are_idempotent)
{
    loadPlant("peace-lily");
    player.goToAndStop(20);
    player.play();
    clock.advanceMs(500);
    player.play();  // must not restart from the frame where playing began
    clock.advanceMs(500);
    // One second from 20 at 24 fps gives 44; a restart by the second play() would leave it at 32.
    EXPECT_DOUBLE_EQ(player.currentFrame(), 44);

    player.pause();
    clock.advanceMs(500);
    player.pause();
    player.advance();
    // The half second after the first pause() does not count, and neither the second pause() nor
    // advance() adds it later.
    EXPECT_DOUBLE_EQ(player.currentFrame(), 44);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.wakeUpIntervalMs(), -1);

    // Resuming continues from where it stood, without a jump.
    player.play();
    EXPECT_DOUBLE_EQ(player.currentFrame(), 44);
    clock.advanceMs(250);
    EXPECT_DOUBLE_EQ(player.currentFrame(), 50);

    // At the last frame there is nothing left to play.
    player.goToAndStop(143);
    player.play();
    EXPECT_FALSE(player.isPlaying());
    // 500 is clamped to the last frame, 143, so this ends like the play() above: stopped at once.
    player.goToAndPlay(500);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_DOUBLE_EQ(player.currentFrame(), 143);
}

TEST_F(lottie_player_test, go_to_clamps_and_ignores_non_finite_frames)
{
    loadPlant("snake-plant");
    player.goToAndStop(-5);
    EXPECT_EQ(player.currentFrame(), 0);
    player.goToAndStop(1e6);
    EXPECT_NEAR(player.currentFrame(), 428.3, 1e-9);
    player.goToAndStop(95.38);
    // Non-finite frames are not clamped like 1e6 but ignored, and goToAndPlay() with one does not
    // start playback either.
    player.goToAndStop(std::numeric_limits<double>::quiet_NaN());
    player.goToAndPlay(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(player.currentFrame(), 95.38);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(lottie_player_test, frame_changed_only_when_the_shown_frame_changes)
{
    loadPlant("peace-lily");
    struct Step {
        const char* what;
        void (*action)(LottiePlayer&, FakeClock&);
        int changes;
    };
    const Step steps[] = {
        {"go to a new frame", [](LottiePlayer& p, FakeClock&) { p.goToAndStop(10); }, 1},
        {"the same frame again", [](LottiePlayer& p, FakeClock&) { p.goToAndStop(10); }, 0},
        {"less than a hundredth away", [](LottiePlayer& p, FakeClock&) { p.goToAndStop(10.004); }, 0},
        {"a hundredth away", [](LottiePlayer& p, FakeClock&) { p.goToAndStop(10.01); }, 1},
        {"time passes while stopped",
         [](LottiePlayer& p, FakeClock& c) {
             c.advanceMs(10'000);
             p.advance();
         },
         0},
        {"speed changes while stopped", [](LottiePlayer& p, FakeClock&) { p.setSpeed(0.001); }, 0},
        {"play starts where it stands", [](LottiePlayer& p, FakeClock&) { p.play(); }, 0},
        // At 0.024 frames/s a visible step is a quarter of a frame, about 10.4 s of playback.
        {"too little time for a slow step",
         [](LottiePlayer& p, FakeClock& c) {
             c.advanceMs(9'000);
             p.advance();
         },
         0},
        {"enough time for a slow step",
         [](LottiePlayer& p, FakeClock& c) {
             c.advanceMs(2'000);
             p.advance();
         },
         1},
        // Stopped, it shows the exact hundredth it stopped on rather than the last slow step.
        {"pause where it stands", [](LottiePlayer& p, FakeClock&) { p.pause(); }, 1},
        {"pause again", [](LottiePlayer& p, FakeClock&) { p.pause(); }, 0},
        {"go to and play from another frame", [](LottiePlayer& p, FakeClock&) { p.goToAndPlay(50); }, 1},
    };
    for (const auto& [what, action, changes] : steps) {
        frameChanges = 0;
        action(player, clock);
        EXPECT_EQ(frameChanges, changes) << what;
    }
}

TEST_F(lottie_player_test, wakes_a_few_times_a_second_when_slow_and_at_display_rate_when_fast)
{
    loadPlant("peace-lily");
    struct Case {
        const char* what;
        double speed;
        int minIntervalMs;
        int maxIntervalMs;
    };
    const Case cases[] = {
        // 19.62 frames over a 25-minute session: 0.0131 frames/s, a visible step (a quarter
        // frame) every 19 s
        {"a focus session's stretch", 19.62 / (1500 * 24), 250, 20'000},
        {"one frame a second", 1.0 / 24, 250, 250},
        {"the bloom", 1, 16, 16},
        {"a 6-second session", 102.0 / 6 / 24, 16, 16},
    };
    for (const auto& [what, speed, minIntervalMs, maxIntervalMs] : cases) {
        player.setSpeed(speed);
        player.goToAndPlay(31.38);
        EXPECT_GE(player.wakeUpIntervalMs(), minIntervalMs) << what;
        EXPECT_LE(player.wakeUpIntervalMs(), maxIntervalMs) << what;

        const int wakeUps = run(10'000);
        EXPECT_LE(wakeUps, 10'000 / minIntervalMs + 1) << what;
        EXPECT_NEAR(player.currentFrame(), std::min(143.0, 31.38 + 10 * 24 * speed), 1e-6) << what;
    }
}

TEST_F(lottie_player_test, slow_playback_moves_in_quarter_frame_steps)
{
    loadPlant("peace-lily");
    struct Case {
        const char* what;
        double framesPerMinute;
        int steps;
    };
    const Case cases[] = {
        // A focus session's stretch of the plant: a quarter frame every 19 s, less than a pixel
        // a step, so the plant still grows smoothly with three renders a minute.
        {"a 25-minute session", 19.62 / 25, 3},
        // Faster, but still slow: a step every 4 s of playback.
        {"a 2-minute session", 19.62 / 2, 14},
    };
    for (const auto& [what, framesPerMinute, steps] : cases) {
        player.setSpeed(framesPerMinute / 60 / 24);
        player.goToAndPlay(31.38);
        frameChanges = 0;
        run(60'000);
        EXPECT_NEAR(player.currentFrame(), 31.38 + framesPerMinute, 1e-3) << what;
        EXPECT_EQ(frameChanges, steps) << what;
    }
}

TEST_F(lottie_player_test, a_document_it_cannot_play_leaves_it_not_ready)
{
    const char* documents[] = {
        R"([1, 2, 3])",
        R"("peace-lily")",
        R"({})",
        R"({"v": "5.7.0", "ip": 0, "op": 10, "w": 10, "h": 10, "layers": []})",  // no fr
        R"({"v": "5.7.0", "fr": 24, "ip": 0, "w": 10, "h": 10, "layers": []})",  // no op
        R"({"v": "5.7.0", "fr": 24, "ip": 5, "op": 5, "w": 10, "h": 10, "layers": []})",  // op == ip
        R"({"v": "5.7.0", "fr": 24, "ip": 5, "op": 2, "w": 10, "h": 10, "layers": []})",  // op < ip
        R"({"v": "5.7.0", "fr": 0, "ip": 0, "op": 10, "w": 10, "h": 10, "layers": []})",  // fr 0
        R"({"v": "5.7.0", "fr": "24", "ip": 0, "op": 10, "w": 10, "h": 10, "layers": []})",  // fr not a number
        R"({"v": "5.7.0", "fr": 24, "ip": 0, "op": 10, "w": 0, "h": 10, "layers": []})",  // no size
        R"({"v": "5.7.0", "fr": 24, "ip": 0, "op": 10, "w": 10, "h": 10, "layers": {}})",  // layers not a list
        R"({"v": "5.7.0", "fr": 24, "ip": 0, "op": 1e12, "w": 10, "h": 10, "layers": []})",  // too long
        R"({"fr": 24, "ip": 0, "op": 10, "w": 10, "h": 10, "layers": []})",  // rlottie refuses it
        R"({"v": "5.7.0", "fr": 24, "ip": 0, "op": 10, "w": 10, "h": 10, "layers": [5, "x"]})",
    };
    for (const char* text : documents) {
        // A good plant goes in before each bad document, so every case shows that a failed load
        // also removes what was there.
        player.load(plantDocument("snake-plant"));
        frameChanges = 0;
        player.load(documentFrom(text));
        EXPECT_FALSE(player.isReady()) << text;
        EXPECT_EQ(frameChanges, 1) << text << ": the old plant is gone";

        // From here on each call must do nothing: no signal, no playback and zero for every
        // length, though 5 and 2 would be valid frames of the snake plant.
        frameChanges = 0;
        player.setSpeed(3);
        player.goToAndPlay(5);
        player.play();
        clock.advanceMs(1000);
        player.advance();
        player.goToAndStop(2);
        player.pause();
        EXPECT_EQ(player.totalFrames(), 0) << text;
        EXPECT_EQ(player.duration(), 0) << text;
        EXPECT_EQ(player.currentFrame(), 0) << text;
        EXPECT_FALSE(player.isPlaying()) << text;
        EXPECT_EQ(player.wakeUpIntervalMs(), -1) << text;
        EXPECT_TRUE(player.render(QSize(56, 56)).isNull()) << text;
        EXPECT_EQ(frameChanges, 0) << text;
    }

    // A player that was never given a document, or was given a null one, behaves like one whose
    // load was refused.
    LottiePlayer fresh(clock);
    EXPECT_FALSE(fresh.isReady()) << "before any document";
    fresh.play();
    EXPECT_TRUE(fresh.render(QSize(56, 56)).isNull());
    fresh.load(nullptr);
    EXPECT_FALSE(fresh.isReady());
}

TEST_F(lottie_player_test, loading_starts_over_at_frame_zero)
{
    loadPlant("peace-lily");
    player.setSpeed(2);
    player.goToAndPlay(50);
    clock.advanceMs(300);

    player.load(plantDocument("snake-plant"));
    // The 300 ms add no signal of their own, because advance() is not called before the load.
    EXPECT_EQ(frameChanges, 2) << "one for the move to 50, one for the new plant";
    EXPECT_EQ(player.currentFrame(), 0);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.speed(), 1);
    EXPECT_EQ(player.wakeUpIntervalMs(), -1);
    EXPECT_DOUBLE_EQ(player.totalFrames(), 429.3);
}

}  // namespace
}  // namespace budtick::face
