#include "views/timer_page.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "face/timer_display.h"
#include "fake_player.h"
#include "kit/icon_button.h"
#include "kit/primary_button.h"
#include "kit/switch.h"
#include "store_fixture.h"
#include "sync/theme.h"
#include "views/progress_dots.h"

namespace budtick::views {
namespace {

struct PageFixture {
    testing::StoreFixture store;
    core::Stores& stores = store.open();
    std::shared_ptr<testing::FakePlayer::Log> playerLog = std::make_shared<testing::FakePlayer::Log>();
    sync::ThemeProvider theme{&store.storage, store.events};
    std::unique_ptr<TimerPage> page;

    void open()
    {
        page = std::make_unique<TimerPage>(ViewContext{stores, theme, [this](const core::AnimationDocument&) {
                                                          return std::make_unique<testing::FakePlayer>(144, 6, playerLog);
                                                      }});
        page->resize(640, 700);
        page->show();
        settle();
    }

    // Lets queued refreshes run, as the event loop would after each user action or tick.
    void settle() { QCoreApplication::processEvents(); }

    void tick(int seconds = 1)
    {
        for (int i = 0; i < seconds; ++i)
            store.tickAfterMs(1000);
        settle();
    }

    std::vector<std::string> dotStatuses() const
    {
        std::vector<std::string> statuses;
        for (const ProgressDot* dot : page->progressDots()->dots())
            statuses.push_back(dot->status());
        return statuses;
    }
    std::string faceText() const
    {
        return (page->timerDisplay()->typeLabel() + " " + page->timerDisplay()->timeText()).trimmed().toStdString();
    }
};

TEST(timer_page_test, an_empty_plan_shows_the_sound_bar_and_the_empty_text_and_clears_a_stale_countdown)
{
    PageFixture f;
    f.stores.timer.setTimer(300, "break");  // left over without a session to belong to
    f.open();
    EXPECT_EQ(f.stores.timer.timeLeft(), 0);
    EXPECT_FALSE(f.page->progressDots()->isVisible());
    EXPECT_FALSE(f.page->controls()->isVisible());
    EXPECT_TRUE(f.page->soundBar()->isVisible());
    EXPECT_TRUE(f.page->timerDisplay()->isEmptyPlan());

    f.page->soundBar()->resetButton()->click();
    f.settle();
    EXPECT_EQ(f.stores.timer.timeLeft(), 0);
    EXPECT_EQ(f.store.storage.entries().at("timer-store"),
              R"({"state":{"timeLeft":0,"sessionLength":0,"type":"break","status":"idle"},"version":0})");
}

TEST(timer_page_test, runs_a_plan_with_start_pause_restart_and_skip)
{
    PageFixture f;
    f.store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
    f.open();
    TimerControls* controls = f.page->controls();
    EXPECT_EQ(f.dotStatuses().size(), 8u);
    EXPECT_EQ(f.dotStatuses()[0], "active");
    EXPECT_TRUE(controls->isVisible());
    EXPECT_EQ(f.faceText(), "Focus 25:00");
    EXPECT_EQ(controls->playPauseButton()->accessibleName(), "Start");

    controls->playPauseButton()->click();
    f.settle();
    EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Running);
    EXPECT_EQ(controls->playPauseButton()->accessibleName(), "Pause");
    f.tick();
    EXPECT_EQ(f.faceText(), "Focus 24:59");

    controls->playPauseButton()->click();
    f.settle();
    EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Paused);
    EXPECT_EQ(controls->playPauseButton()->accessibleName(), "Start");
    controls->playPauseButton()->click();  // resumes from the time left
    f.tick();
    EXPECT_EQ(f.faceText(), "Focus 24:58");

    controls->restartButton()->click();
    f.settle();
    EXPECT_EQ(f.faceText(), "Focus 25:00");
    EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Idle);

    controls->skipButton()->click();
    f.settle();
    EXPECT_EQ(f.faceText(), "Break 5:00");
    EXPECT_EQ(f.dotStatuses()[0], "done");
    EXPECT_EQ(f.dotStatuses()[1], "active");
    EXPECT_FALSE(f.page->progressDots()->isConnectorFilled(0)) << "the connector into the active dot stays unfilled";
    f.page->controls()->skipButton()->click();
    f.settle();
    EXPECT_TRUE(f.page->progressDots()->isConnectorFilled(0));
}

TEST(timer_page_test, a_short_session_completes_into_the_next_with_autoplay_writing_once_per_tick)
{
    PageFixture f;
    f.store.applyPlan({{0.05 * 5, "focus"}, {0.5, "break"}});  // 15 s and 30 s
    f.stores.settings.setAutoplay();
    f.open();
    f.page->controls()->playPauseButton()->click();
    f.settle();

    const int writes = f.store.storage.writeCount();
    const int seeks = f.playerLog->seeks;
    f.tick();
    EXPECT_EQ(f.store.storage.writeCount(), writes + 1) << "a tick costs one store write";
    EXPECT_EQ(f.playerLog->seeks, seeks) << "and no re-seek of the plant";
    EXPECT_EQ(f.playerLog->loads, 1);

    f.tick(13);
    EXPECT_TRUE(f.store.alarms.log->calls.empty());
    EXPECT_EQ(f.faceText(), "Focus 0:01");
    f.tick();
    ASSERT_FALSE(f.store.alarms.log->calls.empty());
    EXPECT_EQ(f.store.alarms.log->calls.back(), "play:/alarms/digital-alarm.mp3");
    EXPECT_EQ(f.faceText(), "Break 0:30") << "from 0:01 straight to the next session's full length";
    EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Running);
    EXPECT_EQ(f.page->controls()->playPauseButton()->accessibleName(), "Pause");

    f.tick(30);  // the plan completes: every dot done, controls gone, no readout
    EXPECT_EQ(f.dotStatuses(), (std::vector<std::string>{"done", "done"}));
    EXPECT_TRUE(f.page->progressDots()->isConnectorFilled(0));
    EXPECT_FALSE(f.page->controls()->isVisible());
    EXPECT_EQ(f.faceText(), "");
    ASSERT_FALSE(f.playerLog->calls.empty()) << "the bloom plays once the plan is done";
    EXPECT_EQ(f.playerLog->calls.back(), "goToAndPlay:102.000000");
}

TEST(timer_page_test, sound_bar_toggles_flip_the_stores_and_controls_are_named)
{
    PageFixture f;
    f.store.applyPlan({{25, "focus"}});
    f.open();
    SoundBar* bar = f.page->soundBar();
    EXPECT_EQ(bar->muteButton()->accessibleName(), "Mute");
    bar->muteButton()->click();
    f.settle();
    EXPECT_TRUE(f.stores.settings.muted());
    EXPECT_EQ(bar->muteButton()->accessibleName(), "Unmute");
    EXPECT_EQ(bar->muteButton()->iconName(), "volume-off");

    bar->autoplaySwitch()->click();
    f.settle();
    EXPECT_TRUE(f.stores.settings.autoplay());
    EXPECT_TRUE(bar->autoplaySwitch()->isChecked());

    EXPECT_EQ(bar->resetButton()->accessibleName(), "Reset plan");
    EXPECT_EQ(bar->autoplaySwitch()->accessibleName(), "Auto-play next session");
    EXPECT_EQ(f.page->controls()->restartButton()->accessibleName(), "Restart");
    EXPECT_EQ(f.page->controls()->skipButton()->accessibleName(), "Skip");
    for (QWidget* control : std::initializer_list<QWidget*>{bar->resetButton(), bar->muteButton(), bar->autoplaySwitch(),
                                                            f.page->controls()->playPauseButton()})
        EXPECT_NE(control->focusPolicy() & Qt::TabFocus, 0) << control->accessibleName().toStdString();
}

}  // namespace
}  // namespace budtick::views
