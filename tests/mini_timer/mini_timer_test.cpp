/*
 * Checks the mini timer window against the main window's side of the sync, with both ends in one
 * process and joined by the fake BusCommands. Theme and timer changes made in the main stores
 * travel through ThemeSync and TimerSync to a MiniTimerWindow, whose face, palette and recorded
 * window commands are then read. Messages arrive only while events are processed, so a test has to
 * settle or wait after a change before it looks at the window.
 */
#include "mini_timer/mini_timer_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "face/timer_display.h"
#include "style/palette.h"
#include "style/theme.h"
#include "support/bus_commands.h"
#include "support/fake_commands.h"
#include "support/fake_player.h"
#include "support/store_fixture.h"
#include "support/widget_testing.h"
#include "sync/mini_timer_control.h"
#include "sync/timer_sync.h"

namespace budtick::mini_timer {
namespace {

// Holds the main window's side from the start, and the mini window once open() is called. The
// order of the members matters: the stores come from the opened fixture, the syncs use the stores
// and the commands, and the window comes last so that it is destroyed before the commands it uses.
struct MiniFixture {
    budtick::testing::StoreFixture store;
    core::Stores& stores = store.open();
    style::ThemeProvider theme{&store.storage, store.events};
    testing::BusCommands commands;
    sync::TimerSync timerSync{stores, commands, "main"};
    sync::ThemeSync themeSync{theme, commands, "main"};
    // Shared between the fixture and the players, so the counts can still be read whatever the
    // window does with its player.
    std::shared_ptr<budtick::testing::FakePlayer::Log> playerLog =
        std::make_shared<budtick::testing::FakePlayer::Log>();
    std::unique_ptr<MiniTimerWindow> window;

    // Sets the plan and theme and starts both syncs before there is a mini window, so a window
    // opened later has to get its state from a main window that is already running.
    MiniFixture()
    {
        store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
        theme.updateTheme("SAKURA");
        theme.start();
        themeSync.start();
        timerSync.start();
        settle();
    }
    void open()
    {
        // The fake commands keep the set of window labels that exist, so the mini window is
        // entered here before it is built.
        commands.windows.insert("mini-timer");
        // The player factory ignores the animation it is given and returns a fake that writes to
        // the shared log, so no real animation is loaded.
        window = std::make_unique<MiniTimerWindow>(commands, [log = playerLog](const core::AnimationDocument&) {
            return std::make_unique<budtick::testing::FakePlayer>(144, 6, log);
        });
        window->resize(sync::MINI_TIMER_WIDTH, sync::MINI_TIMER_HEIGHT);
        window->show();
        settle();
    }
    // The window's parts.
    [[nodiscard]] face::TimerDisplay* face() const
    {
        return testing::namedChild<face::TimerDisplay>(window.get(), QStringLiteral("TimerDisplay"));
    }
    [[nodiscard]] StripButton* button(const QString& name) const
    {
        return testing::namedChild<StripButton>(window.get(), name);
    }
    // Runs the event queue several times, because handling one message can post the next, as when
    // a question is answered. It does not wait for timers; use waitUntil for those.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
};

// The window opens one second into a 25-minute session, so it has to show 24:59 and not the start
// of the plan.
TEST(mini_timer_test, a_window_opened_while_a_session_runs_mirrors_the_face_and_a_tick_keeps_its_player)
{
    MiniFixture f;
    f.stores.timer.startTimer();
    f.store.tickAfterMs(1000);
    f.settle();
    f.open();

    EXPECT_FALSE(f.window->isLoading());
    EXPECT_EQ(style::paletteNameOf(f.window.get()), "sakura");
    EXPECT_EQ(f.face()->timeText(), "24:59");
    EXPECT_EQ(f.face()->typeLabel(), "Focus");
    EXPECT_EQ(f.playerLog->loads, 1);

    // The count so far is kept for comparison, because opening the window may seek the player any
    // number of times; only the tick must add none.
    const int seeks = f.playerLog->seeks;
    f.store.tickAfterMs(1000);
    f.settle();
    EXPECT_EQ(f.face()->timeText(), "24:58");
    EXPECT_EQ(f.playerLog->loads, 1) << "a tick never reloads the player";
    EXPECT_EQ(f.playerLog->seeks, seeks) << "nor re-seeks it";

    // A theme change in the main window recolours the mini window at once.
    f.theme.setMode("dark");
    f.settle();
    EXPECT_EQ(style::paletteNameOf(f.window.get()), "sakura-dark");
}

// Built by hand and not with MiniFixture, whose constructor starts both syncs before a window can
// open. Here the window comes first and the answers arrive one at a time.
TEST(mini_timer_test, nothing_shows_until_the_main_windows_theme_and_time_are_in)
{
    budtick::testing::StoreFixture store;
    core::Stores& stores = store.open();
    store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
    style::ThemeProvider theme{&store.storage, store.events};
    theme.updateTheme("SAKURA");
    theme.setMode("dark");
    theme.start();
    testing::BusCommands commands;
    commands.windows.insert("mini-timer");
    MiniTimerWindow window(commands, [](const core::AnimationDocument&) {
        return std::make_unique<budtick::testing::FakePlayer>(144, 6,
                                                              std::make_shared<budtick::testing::FakePlayer::Log>());
    });
    window.show();
    QCoreApplication::processEvents();
    // The main window has not answered yet: no light palette, no empty plan text.
    const auto* face = testing::namedChild<face::TimerDisplay>(&window, QStringLiteral("TimerDisplay"));
    EXPECT_TRUE(window.isLoading());
    EXPECT_FALSE(face->isVisible());
    // The window is shown but fully transparent while it waits, so the user sees nothing of the
    // unfinished state.
    EXPECT_EQ(window.windowOpacity(), 0);

    sync::ThemeSync themeSync{theme, commands, "main"};
    // Started alone on purpose: with the theme in and the time still to come, the face must stay
    // hidden.
    themeSync.start();
    QCoreApplication::processEvents();
    EXPECT_FALSE(face->isVisible()) << "the theme alone is not enough";
    sync::TimerSync timerSync{stores, commands, "main"};
    timerSync.start();
    // From here both parts can arrive, and the face appears only once the events have been
    // handled.
    ASSERT_TRUE(testing::waitUntil([&] { return face->isVisible(); }));
    EXPECT_FALSE(window.isLoading());
    EXPECT_EQ(window.windowOpacity(), 1);
    EXPECT_EQ(style::paletteNameOf(&window), "sakura-dark");
    // No session was started, so the full 25 minutes show.
    EXPECT_EQ(face->timeText(), "25:00");
}

TEST(mini_timer_test, the_face_stays_square_at_the_minimum_size_and_back_restores_the_main_window)
{
    MiniFixture f;
    f.open();
    f.window->resize(sync::MINI_TIMER_MIN_WIDTH, sync::MINI_TIMER_MIN_HEIGHT);
    f.settle();
    // Equal width and height show that the face stays square even at the smallest size allowed.
    EXPECT_EQ(f.face()->width(), 159);
    EXPECT_EQ(f.face()->height(), 159);
    EXPECT_EQ(testing::namedChild<QWidget>(f.window.get(), QStringLiteral("titleStrip"))->height(), 26);
    EXPECT_EQ(f.button(QStringLiteral("back"))->accessibleName(), "Back to main window");
    EXPECT_EQ(f.button(QStringLiteral("close"))->accessibleName(), "Close");
    EXPECT_EQ(f.window->windowTitle(), "Mini Timer");

    f.button(QStringLiteral("back"))->click();
    // The order counts: the main window is restored and focused before the mini window closes. The
    // front part of each entry names the window that sent the command.
    EXPECT_EQ(
        f.commands.operations(),
        (std::vector<std::string>{"mini-timer window:restore", "mini-timer window:focus", "mini-timer window:close"}));
    // The first command, the restore, has to name the main window as its target.
    EXPECT_EQ(f.commands.calls[0].args, (core::Json{{"label", "main"}}));

    // Without a main window, back only closes.
    f.commands.calls.clear();
    f.commands.windows.erase("main");
    f.button(QStringLiteral("back"))->click();
    EXPECT_EQ(f.commands.operations(), std::vector<std::string>{"mini-timer window:close"});
}

TEST(mini_timer_test, the_title_strip_moves_the_window_and_its_buttons_do_not)
{
    MiniFixture f;
    f.open();
    f.window->move(300, 200);
    f.settle();
    // Read back and not assumed to be (300, 200), so the test does not depend on how the platform
    // places windows.
    const QPoint start = f.window->pos();
    QWidget* strip = testing::namedChild<QWidget>(f.window.get(), QStringLiteral("titleStrip"));
    // Builds a mouse event whose global position comes from where the target is at that moment. A
    // move carries no button of its own, and the held ones are passed in buttons.
    const auto send = [](QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };

    // Here the platform cannot move windows itself, so the strip moves it.
    const QPoint grip(strip->width() / 2, strip->height() / 2);
    send(strip, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(strip, QEvent::MouseMove, grip + QPoint(30, 40), Qt::LeftButton);
    // By now the window has moved, so this same local point lies a further (30, 40) on in global
    // terms. The position checked next therefore also shows that the release does not move the
    // window again.
    send(strip, QEvent::MouseButtonRelease, grip + QPoint(30, 40), Qt::NoButton);
    EXPECT_EQ(f.window->pos(), start + QPoint(30, 40));

    // A press on a button is the button's.
    const QPoint moved = f.window->pos();
    StripButton* back = f.button(QStringLiteral("back"));
    const QPoint centre = back->rect().center();
    send(back, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    // The same drag as on the strip, but started on a button. No release is sent, so the button is
    // never clicked and the window stays open for the check.
    send(back, QEvent::MouseMove, centre + QPoint(30, 40), Qt::LeftButton);
    EXPECT_EQ(f.window->pos(), moved);
}

}  // namespace
}  // namespace budtick::mini_timer
