#include "face/timer_display.h"

#include <QImage>
#include <gtest/gtest.h>

#include "face/timer_ticks.h"
#include "fake_player.h"
#include "sync/palette.h"

namespace budtick::face {
namespace {

using sync::ColorRole;

core::SessionList plan(std::vector<std::string> statuses)
{
    std::vector<core::Session> sessions;
    for (std::size_t i = 0; i < statuses.size(); ++i)
        sessions.push_back({std::to_string(i), 25, "focus", statuses[i]});
    return std::make_shared<const std::vector<core::Session>>(std::move(sessions));
}

struct DisplayFixture {
    std::shared_ptr<testing::FakePlayer::Log> log = std::make_shared<testing::FakePlayer::Log>();
    TimerDisplay display{[this](const core::AnimationDocument&) {
        return std::make_unique<testing::FakePlayer>(144, 6, log);
    }};

    DisplayFixture()
    {
        sync::applyPalette(&display, "sakura-dark");
        display.resize(400, 400);
    }

    QImage grab() { return display.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(timer_display_test, readout_follows_the_plan_state)
{
    struct Case {
        std::vector<std::string> statuses;
        std::string type;
        double timeLeft;
        const char* label;
        const char* time;
    };
    const Case cases[] = {
        {{}, "focus", 1500, "", ""},                                // empty plan: only the text
        {{"done", "done"}, "focus", 0, "", ""},                     // finished: ring, dial, plant
        {{"active", "upcoming"}, "focus", 1500, "Focus", "25:00"},
        {{"done", "active"}, "break", 3599, "Break", "59:59"},
        {{"active"}, "", 7, "", "0:07"},                            // no type: time without a label
    };
    for (const Case& c : cases) {
        DisplayFixture f;
        FaceState state;
        state.sessions = plan(c.statuses);
        state.type = c.type;
        state.timeLeft = c.timeLeft;
        f.display.setState(state);
        EXPECT_EQ(f.display.typeLabel().toStdString(), c.label);
        EXPECT_EQ(f.display.timeText().toStdString(), c.time);
        EXPECT_EQ(f.display.isEmptyPlan(), c.statuses.empty());
    }
}

TEST(timer_display_test, draws_the_ring_in_primary_around_a_card_disc_with_the_palette_of_its_window)
{
    DisplayFixture f;
    FaceState state;
    state.sessions = plan({"active"});
    state.timeLeft = state.sessionLength = 1500;
    f.display.setState(state);

    const sync::Palette& palette = *sync::findPalette("sakura-dark");
    QImage image = f.grab();
    EXPECT_TRUE(near(image.pixelColor(200, 5), palette.color(ColorRole::Primary))) << "the ring is 9.2 px wide";
    EXPECT_TRUE(near(image.pixelColor(200, 12), palette.color(ColorRole::Card)));
    EXPECT_TRUE(near(image.pixelColor(200, 60), palette.color(ColorRole::Card)));

    sync::applyPalette(&f.display, "moss");
    image = f.grab();
    EXPECT_TRUE(near(image.pixelColor(200, 5), sync::findPalette("moss")->color(ColorRole::Primary)));

    std::vector<int> wide;
    for (int tick = 0; tick < TimerTicks::TICK_COUNT; ++tick) {
        if (TimerTicks::isWide(tick))
            wide.push_back(static_cast<int>(tick * TimerTicks::DEGREES_PER_TICK));
    }
    EXPECT_EQ(wide, (std::vector<int>{0, 75, 150, 225, 300}));
}

TEST(timer_display_test, redraws_keep_the_plant_player)
{
    DisplayFixture f;
    FaceState state;
    state.sessions = plan({"active"});
    state.plant = core::PlantAnimation{"peace-lily", "Peace Lily", core::emptyAnimationDocument(), 102};
    state.timeLeft = state.sessionLength = 1500;
    state.activeSessionIndex = 0;
    state.status = core::TimerStatus::Running;
    f.display.setState(state);
    for (int tick = 1; tick <= 5; ++tick) {
        state.timeLeft = 1500 - tick;
        f.display.setState(state);
        (void)f.grab();
    }
    EXPECT_EQ(f.log->loads, 1);
    EXPECT_EQ(f.log->seeks, 2) << "only the first drawing seeks (state and index checks)";
}

}  // namespace
}  // namespace budtick::face
