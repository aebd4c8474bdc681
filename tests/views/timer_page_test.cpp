/*
 * The tests act on a TimerPage the way a user and a clock would, then check that the widgets and
 * the stores agree. The fixture is filled first, open() builds and shows the page, and from then
 * on clicks change the stores while tick() feeds in seconds. Refreshes may be queued, so
 * expectations about widgets come after settle(), which tick() calls itself. Two tests step
 * outside this pattern: the centring test puts a bare ProgressDots strip into its own window, and
 * the theme test compares grabbed pixels with colours computed from each palette.
 */
#include "views/timer_page.h"

#include <cmath>
#include <functional>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "face/timer_display.h"
#include "kit/icon_button.h"
#include "kit/instant_tooltip.h"
#include "kit/primary_button.h"
#include "kit/switch.h"
#include "style/palette.h"
#include "style/theme.h"
#include "support/widget_testing.h"
#include "view_fixture.h"
#include "views/progress_dots.h"

namespace budtick::views {
namespace {

using testing::namedChild;

kit::IconButton* iconButton(const QWidget* parent, const char* name)
{
    return namedChild<kit::IconButton>(parent, QString::fromLatin1(name));
}
kit::Switch* autoplaySwitch(const SoundBar* bar) { return namedChild<kit::Switch>(bar, QStringLiteral("autoplay")); }

// The stores come from the base class and exist as soon as the fixture does, while the page comes
// later through open(). That gap lets a test apply a plan, change a setting or leave a stale
// countdown before the page sees the stores for the first time.
struct PageFixture : testing::ViewFixture {
    using ViewFixture::ViewFixture;

    // Null until open() runs, so the part accessors below must not be used earlier. As a member of
    // the derived struct it is destroyed before the base, so the page goes while the stores it was
    // built on still exist.
    std::unique_ptr<TimerPage> page;

    void open()
    {
        page = std::make_unique<TimerPage>(context());
        page->resize(640, 700);
        page->show();
        settle();
    }

    // The page's parts, by their object names.
    [[nodiscard]] ProgressDots* dots() const
    {
        return namedChild<ProgressDots>(page.get(), QStringLiteral("ProgressDots"));
    }
    [[nodiscard]] SoundBar* soundBar() const { return namedChild<SoundBar>(page.get(), QStringLiteral("SoundBar")); }
    [[nodiscard]] face::TimerDisplay* display() const
    {
        return namedChild<face::TimerDisplay>(page.get(), QStringLiteral("TimerDisplay"));
    }
    [[nodiscard]] TimerControls* controls() const
    {
        return namedChild<TimerControls>(page.get(), QStringLiteral("TimerControls"));
    }

    // Lets queued refreshes run, as the event loop would after each user action or tick.
    void settle() { QCoreApplication::processEvents(); }

    // Delivers the seconds one by one, as separate ticks of 1000 ms, and settles once after the
    // last. A test that needs to see the widgets between two seconds has to call it twice.
    void tick(int seconds = 1)
    {
        for (int i = 0; i < seconds; ++i)
            store.tickAfterMs(1000);
        settle();
    }

    // Walks all sessions of the plan, not just the dots that fit on the strip, so the result has
    // one entry per session even when some are out of view.
    std::vector<std::string> dotStatuses() const
    {
        std::vector<std::string> statuses;
        const ProgressDots* strip = dots();
        for (std::size_t i = 0; i < strip->sessionCount(); ++i)
            statuses.push_back(strip->status(i));
        return statuses;
    }
    std::string faceText() const
    {
        // Trimming matters for a finished plan: label and time are then both empty, the joining
        // space is all that remains, and the result is the empty string the completion test
        // expects.
        return (display()->typeLabel() + " " + display()->timeText()).trimmed().toStdString();
    }
};

TEST(timer_page_test, an_empty_plan_shows_the_sound_bar_and_the_empty_text_and_clears_a_stale_countdown)
{
    PageFixture f;
    f.stores.timer.setTimer(300, "break");  // left over without a session to belong to
    f.open();
    EXPECT_EQ(f.stores.timer.timeLeft(), 0);
    EXPECT_FALSE(f.dots()->isVisible());
    EXPECT_FALSE(f.controls()->isVisible());
    EXPECT_TRUE(f.soundBar()->isVisible());
    EXPECT_TRUE(f.display()->isEmptyPlan());

    // Resetting a plan that has no sessions must not bring a countdown back. The stored record
    // keeps the type "break" from the setTimer call above, while time left and length are zero.
    iconButton(f.soundBar(), "resetPlan")->click();
    f.settle();
    EXPECT_EQ(f.stores.timer.timeLeft(), 0);
    EXPECT_EQ(f.store.storage.entries().at("timer-store"),
              R"({"state":{"timeLeft":0,"sessionLength":0,"type":"break","status":"idle"},"version":0})");
}

TEST(timer_page_test, runs_a_plan_with_start_pause_restart_and_skip)
{
    PageFixture f;
    // The expectations below rely on this preset having eight sessions that open with 25 minutes
    // of focus and 5 minutes of break.
    f.store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
    f.open();
    TimerControls* controls = f.controls();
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

    // Two seconds have been spent by now, so a return to 25:00 shows that restart refills the
    // session. It also stops the countdown: the status goes to Idle, not back to Running.
    iconButton(controls, "restart")->click();
    f.settle();
    EXPECT_EQ(f.faceText(), "Focus 25:00");
    EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Idle);

    iconButton(controls, "skip")->click();
    f.settle();
    EXPECT_EQ(f.faceText(), "Break 5:00");
    EXPECT_EQ(f.dotStatuses()[0], "done");
    EXPECT_EQ(f.dotStatuses()[1], "active");
    EXPECT_FALSE(f.dots()->isConnectorFilled(0)) << "the connector into the active dot stays unfilled";
    // Connector 0 joins dots 0 and 1. After the first skip dot 1 is active and the connector is
    // still empty; this second skip makes dot 1 done, and that is what fills it.
    iconButton(f.controls(), "skip")->click();
    f.settle();
    EXPECT_TRUE(f.dots()->isConnectorFilled(0));
}

TEST(timer_page_test, a_short_session_completes_into_the_next_with_autoplay_writing_once_per_tick)
{
    PageFixture f;
    // Durations are in minutes: 0.05 * 5 is 0.25, times 60 gives 15 seconds, and 0.5 gives 30.
    f.store.applyPlan({{0.05 * 5, "focus"}, {0.5, "break"}});  // 15 s and 30 s
    f.stores.settings.setAutoplay();
    f.open();
    f.controls()->playPauseButton()->click();
    f.settle();

    // Both baselines are read after the start has settled, so whatever pressing play writes or
    // seeks is not charged to the tick being measured.
    const int writes = f.store.storage.writeCount();
    const int seeks = f.playerLog->seeks;
    f.tick();
    EXPECT_EQ(f.store.storage.writeCount(), writes + 1) << "a tick costs one store write";
    EXPECT_EQ(f.playerLog->seeks, seeks) << "and no re-seek of the plant";
    EXPECT_EQ(f.playerLog->loads, 1);

    // One second is already gone, so thirteen more make fourteen of fifteen and leave 0:01. The
    // alarm must still be silent here; the fifteenth tick sounds it and moves on to the break,
    // which keeps running because autoplay is on.
    f.tick(13);
    EXPECT_TRUE(f.store.alarms.log->calls.empty());
    EXPECT_EQ(f.faceText(), "Focus 0:01");
    f.tick();
    ASSERT_FALSE(f.store.alarms.log->calls.empty());
    EXPECT_EQ(f.store.alarms.log->calls.back(), "play:/alarms/digital-alarm.mp3");
    EXPECT_EQ(f.faceText(), "Break 0:30") << "from 0:01 straight to the next session's full length";
    EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Running);
    EXPECT_EQ(f.controls()->playPauseButton()->accessibleName(), "Pause");

    f.tick(30);  // the plan completes: every dot done, controls gone, no readout
    EXPECT_EQ(f.dotStatuses(), (std::vector<std::string>{"done", "done"}));
    EXPECT_TRUE(f.dots()->isConnectorFilled(0));
    EXPECT_FALSE(f.controls()->isVisible());
    EXPECT_EQ(f.faceText(), "");
    ASSERT_FALSE(f.playerLog->calls.empty()) << "the bloom plays once the plan is done";
    EXPECT_EQ(f.playerLog->calls.back(), "goToAndPlay:102.000000");
}

TEST(timer_page_test, sound_bar_toggles_flip_the_stores_and_controls_are_named)
{
    PageFixture f;
    f.store.applyPlan({{25, "focus"}});
    f.open();
    SoundBar* bar = f.soundBar();
    // The accessible name tells what the next click will do, not the present state: "Mute" while
    // sound is on and "Unmute" once it is off. The play button follows the same scheme with
    // "Start" and "Pause".
    EXPECT_EQ(iconButton(bar, "mute")->accessibleName(), "Mute");
    iconButton(bar, "mute")->click();
    f.settle();
    EXPECT_TRUE(f.stores.settings.muted());
    EXPECT_EQ(iconButton(bar, "mute")->accessibleName(), "Unmute");
    EXPECT_EQ(iconButton(bar, "mute")->iconName(), "volume-off");

    autoplaySwitch(bar)->click();
    f.settle();
    EXPECT_TRUE(f.stores.settings.autoplay());
    EXPECT_TRUE(autoplaySwitch(bar)->isChecked());

    EXPECT_EQ(iconButton(bar, "resetPlan")->accessibleName(), "Reset plan");
    EXPECT_EQ(autoplaySwitch(bar)->accessibleName(), "Auto-play next session");
    EXPECT_EQ(iconButton(f.controls(), "restart")->accessibleName(), "Restart");
    EXPECT_EQ(iconButton(f.controls(), "skip")->accessibleName(), "Skip");
    // The list type is spelled out because the elements are pointers to different widget classes,
    // from which no common type would be deduced. Tab focus is one bit of the policy, so it is
    // masked out instead of compared for equality; a policy that also accepts clicks passes.
    for (QWidget* control : std::initializer_list<QWidget*>{iconButton(bar, "resetPlan"), iconButton(bar, "mute"),
                                                            autoplaySwitch(bar), f.controls()->playPauseButton()})
        EXPECT_NE(control->focusPolicy() & Qt::TabFocus, 0) << control->accessibleName().toStdString();
}

// Even positions are 25 minute focus sessions and odd ones 5 minute breaks. Everything before
// `active` is done and everything after it upcoming, so planWithActive(3, 1) gives done, active,
// upcoming. Passing `active` equal to `count` is allowed and yields a plan with every session
// done.
core::SessionList planWithActive(std::size_t count, std::size_t active)
{
    std::vector<core::Session> sessions(count);
    for (std::size_t i = 0; i < count; ++i) {
        sessions[i] = {std::to_string(i), i % 2 ? 5.0 : 25.0, i % 2 ? "break" : "focus",
                       i < active        ? "done"
                           : i == active ? "active"
                                         : "upcoming"};
    }
    return std::make_shared<const std::vector<core::Session>>(std::move(sessions));
}

TEST(timer_page_test, a_stored_plan_of_a_hundred_thousand_sessions_is_one_painted_strip)
{
    // As stored by an earlier run: the first session active. (The strip itself is shown a
    // million-session plan below; through the stores a tenth of that shows the same.)
    std::string stored = R"({"state":{"sessions":[)";
    // The record is assembled as text, with a comma in front of every entry but the first. Exactly
    // one session, the one at index 0, is active, in line with the activeSessionIndex of 0
    // appended after the loop.
    for (int i = 0; i < 100'000; ++i) {
        stored += (i ? R"(,{"id":")" : R"({"id":")") + std::to_string(i)
            + R"(","duration":25,"type":"focus","status":")" + (i ? "upcoming" : "active") + R"("})";
    }
    stored += R"(],"activeSessionIndex":0,"customPresets":[],"preset":"custom"},"version":0})";
    PageFixture f(stored);
    // The stored text holds only the plan, so the countdown is set separately to 25 * 60 = 1500
    // seconds, the length of the active session.
    f.stores.timer.setTimer(1500, "focus");
    f.open();
    ProgressDots* dots = f.dots();
    EXPECT_EQ(dots->sessionCount(), 100'000u);
    // The bound leaves room for the page's ordinary widgets but is far below the session count, so
    // even one object per thousand sessions plus those widgets would be noticed only if it passed
    // 200; one per session fails at once.
    EXPECT_LT(f.page->findChildren<QObject*>().size(), 200) << "no object per session";
    EXPECT_EQ(dots->firstVisible(), 0u);
    EXPECT_EQ(dots->visibleCount(), dots->capacity());
    // Ten dots and the nine connectors between them take 10 * 14 + 9 * 24 = 356 px of that width.
    EXPECT_EQ(dots->capacity(), 10u) << "400 px hold ten 14 px dots with 24 px connectors";

    f.controls()->playPauseButton()->click();
    f.tick(2);
    EXPECT_EQ(f.faceText(), "Focus 24:58");
    (void)f.page->grab();  // a tick's repaint
    EXPECT_LT(f.page->findChildren<QObject*>().size(), 200);
}

TEST(timer_page_test, the_dots_shown_centre_on_the_active_session_and_stop_at_the_plans_ends)
{
    QWidget window;
    auto* dots = new ProgressDots(&window);
    window.resize(640, 100);
    dots->setGeometry(0, 0, 640, dots->sizeHint().height());
    window.show();
    struct Case {
        std::size_t count;
        std::size_t active;
        std::size_t first;
    };
    // With ten places the first dot shown is active - 5, held between 0 and count - 10. So 6 gives
    // 1 and 25 gives 20, while 4 would give -1 and stays at 0, and 49 would give 44 but stops at
    // 40.
    for (const Case c :
         {Case{50, 0, 0}, Case{50, 4, 0}, Case{50, 5, 0}, Case{50, 6, 1}, Case{50, 25, 20}, Case{50, 49, 40},
          Case{50, 50, 40} /* every session done */, Case{1'000'000, 500'000, 499'995}}) {
        SCOPED_TRACE(c.active);
        dots->setSessions(planWithActive(c.count, c.active));
        EXPECT_EQ(dots->visibleCount(), 10u);
        EXPECT_EQ(dots->firstVisible(), c.first);
        // When every session is done, `active` is one past the end and has no dot. The last
        // session stands in for it: 50 of 50 becomes index 49.
        const std::size_t shown = std::min(c.active, c.count - 1);
        EXPECT_TRUE(dots->stripRect().contains(dots->dotRect(shown)));
        // Checks that dotAt() undoes dotRect(): the centre of a session's dot must lead back to
        // the same plan index, although the strip starts at another session in most of these
        // cases.
        EXPECT_EQ(dots->dotAt(dots->dotRect(shown).center().toPoint()), shown);
    }

    // A narrow window holds seven, in a strip of at most 300 px.
    window.resize(400, 100);
    // Only the window was resized; the strip is in no layout and the test leaves its geometry
    // alone, so the capacity has to follow the window. Seven dots with six connectors take 7 * 14
    // + 6 * 24 = 242 px.
    EXPECT_EQ(dots->capacity(), 7u);
    dots->setSessions(planWithActive(1'000'000, 500'000));
    // Half of seven, rounded down, is three, so the strip starts at 500000 - 3.
    EXPECT_EQ(dots->firstVisible(), 499'997u);
    EXPECT_LE(dots->sizeHint().width(), 300);

    // A short plan shows whole.
    dots->setSessions(planWithActive(3, 1));
    EXPECT_EQ(dots->firstVisible(), 0u);
    EXPECT_EQ(dots->visibleCount(), 3u);

    // A change of a shown dot's look runs for 300 ms, then rests.
    dots->setSessions(planWithActive(3, 2));
    // Compared with the plan set just before, dot 1 goes from active to done and dot 2 from
    // upcoming to active, which is the change of look that starts the animation.
    EXPECT_TRUE(dots->isAnimating());
    QElapsedTimer clock;
    clock.start();
    // Animations advance only while events are processed, hence the loop. The limit of five
    // seconds turns an animation that does not end into a failed expectation instead of a hanging
    // test.
    while (dots->isAnimating() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(dots->isAnimating());
}

// The colour of `top` at `opacity` over an opaque `under`.
QColor over(QColor under, QColor top, double opacity)
{
    // Plain linear blending per channel, rounded to the nearest integer: 200 under 100 at 0.4
    // gives 200 - 40 = 160. Alpha is ignored, so `under` must be opaque.
    const auto mix = [opacity](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * opacity)); };
    return QColor(mix(under.red(), top.red()), mix(under.green(), top.green()), mix(under.blue(), top.blue()));
}

TEST(timer_page_test, translucent_strip_and_readout_show_their_fill_in_every_theme_with_shadows_only_outside)
{
    PageFixture f;
    f.store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
    f.open();
    for (const style::Palette& palette : style::palettes()) {
        SCOPED_TRACE(palette.name());
        style::applyPalette(f.page.get(), palette.name());
        const QImage image = f.page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor muted = palette.color(style::ColorRole::Muted);

        // The strip: in its top padding, above a connector.
        ProgressDots* dots = f.dots();
        // The sample must hit bare fill. Twelve pixels right of dot 3 is halfway along a 24 px
        // connector, and three pixels below the strip's top edge is still above that connector, so
        // neither a dot nor a line colours the pixel.
        const QPointF strip =
            dots->mapTo(f.page.get(), QPointF(dots->dotRect(3).right() + 12, dots->stripRect().top() + 3));
        const QColor stripExpected = over(palette.color(style::ColorRole::Background), muted, 0.4);
        const QColor stripSeen = image.pixelColor(strip.toPoint());
        EXPECT_TRUE(testing::colourNear(stripSeen, stripExpected))
            << stripSeen.name().toStdString() << " instead of " << stripExpected.name().toStdString();

        // The readout's box, in its left padding.
        face::TimerDisplay* display = f.display();
        const QRectF box = display->readoutBox();
        const QPointF plain = display->mapTo(f.page.get(), QPointF(box.left() + 10, box.center().y()));
        const QColor boxExpected = over(palette.color(style::ColorRole::Card), muted, 0.4);
        const QColor boxSeen = image.pixelColor(plain.toPoint());
        EXPECT_TRUE(testing::colourNear(boxSeen, boxExpected))
            << boxSeen.name().toStdString() << " instead of " << boxExpected.name().toStdString();
        // The expected colours above are computed from the palette and would move along with it.
        // These fixed values pin the result for one palette, so a changed palette colour or
        // opacity shows up too.
        if (palette.name() == "default") {
            EXPECT_TRUE(testing::colourNear(boxSeen, QColor(247, 243, 233))) << boxSeen.name().toStdString();
            EXPECT_TRUE(testing::colourNear(stripSeen, QColor(241, 236, 224))) << stripSeen.name().toStdString();
        }
    }
}

TEST(timer_page_test, a_dots_tooltip_names_its_session_and_opens_above_it)
{
    PageFixture f;
    f.store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
    f.open();
    ProgressDots* dots = f.dots();
    for (const std::size_t session : {std::size_t{0}, std::size_t{1}}) {
        const QPointF centre = dots->dotRect(session).center();
        // The event is built by hand and sent straight to the strip, so no real pointer has to
        // move. Its position is given three times: in the strip's, the page's and the screen's
        // coordinates.
        QMouseEvent move(QEvent::MouseMove, centre, dots->mapTo(f.page.get(), centre), dots->mapToGlobal(centre),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dots, &move);
        kit::InstantTooltip* tooltip = kit::InstantTooltip::find(dots);
        ASSERT_NE(tooltip, nullptr);
        ASSERT_TRUE(tooltip->isVisible());
        EXPECT_EQ(tooltip->text(), session == 0 ? "Focus" : "Break");
        EXPECT_TRUE(tooltip->isAbove());
        // The dot is mapped into the page's coordinates because the tooltip's geometry is compared
        // in them. With y growing downwards, a bottom no greater than the dot's top means the
        // tooltip lies above it.
        const QRect dot =
            QRect(dots->mapTo(f.page.get(), dots->dotRect(session).toAlignedRect().topLeft()), QSize(14, 14));
        EXPECT_LE(tooltip->geometry().bottom(), dot.top());
        EXPECT_GE(tooltip->geometry().top(), 0);
        EXPECT_NEAR(tooltip->geometry().center().x(), dot.center().x(), 1);
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(dots, &leave);
    EXPECT_FALSE(kit::InstantTooltip::find(dots)->isVisible());

    // Assistive technology sees the shown dots as a list of named items.
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(dots);
    ASSERT_NE(strip, nullptr);
    // The preset's eight sessions all fit on the strip, so the number of accessible children
    // equals the number of sessions here.
    ASSERT_EQ(strip->childCount(), 8);
    EXPECT_EQ(strip->child(0)->text(QAccessible::Name), "Focus");
    EXPECT_EQ(strip->child(1)->text(QAccessible::Name), "Break");
    EXPECT_EQ(strip->child(0)->text(QAccessible::Description), "active");
}

// Runs every action assistive technology offers on `control`, one after the other.
void doEveryAction(QWidget* control, const std::function<void()>& after)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    // A fatal assertion inside a helper returns from the helper only; the calling test carries on
    // with its next block.
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Without this check a control that offers no action would pass, because the loop would not
    // run and `after` would never check anything.
    ASSERT_FALSE(actions->actionNames().isEmpty());
    for (const QString& action : actions->actionNames()) {
        SCOPED_TRACE(action.toStdString());
        actions->doAction(action);
        after();
    }
}

// The blocks share one page and each starts from the state the one before left behind: play,
// pause, restart, skip, then reset. Reordering them would change what the later expectations mean.
TEST(timer_page_test, every_accessible_action_of_every_control_does_what_a_click_does)
{
    PageFixture f;
    f.store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
    f.open();
    SoundBar* bar = f.soundBar();
    TimerControls* controls = f.controls();

    {
        SCOPED_TRACE("auto-play switch");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(autoplaySwitch(bar));
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        // Starting from the current value and flipping it after every action keeps the check right
        // for any number of actions that toggle.
        bool expected = f.stores.settings.autoplay();
        doEveryAction(autoplaySwitch(bar), [&] {
            expected = !expected;
            f.settle();
            f.tick();  // nothing flips it back
            EXPECT_EQ(f.stores.settings.autoplay(), expected);
            EXPECT_EQ(autoplaySwitch(bar)->isChecked(), expected);
            EXPECT_EQ(accessible->state().checked, expected) << "announced as it is";
        });
    }
    {
        SCOPED_TRACE("mute");
        bool expected = f.stores.settings.muted();
        doEveryAction(iconButton(bar, "mute"), [&] {
            expected = !expected;
            f.settle();
            EXPECT_EQ(f.stores.settings.muted(), expected);
        });
    }
    {
        SCOPED_TRACE("play / pause");
        // The same status is expected after each action, unlike with the toggles above. A second
        // action that also toggled would end in Paused and fail.
        doEveryAction(controls->playPauseButton(), [&] {
            f.settle();
            EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Running);
        });
        // Three seconds bring the countdown from 1500 to 1497, so the restart block's expectation
        // of 1500 proves a refill and not an untouched timer.
        f.tick(3);
        doEveryAction(controls->playPauseButton(), [&] {
            f.settle();
            EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Paused);
        });
    }
    {
        SCOPED_TRACE("restart");
        doEveryAction(iconButton(controls, "restart"), [&] {
            f.settle();
            EXPECT_EQ(f.stores.timer.timeLeft(), 1500);
            EXPECT_EQ(f.stores.timer.status(), core::TimerStatus::Idle);
        });
    }
    {
        SCOPED_TRACE("skip");
        doEveryAction(iconButton(controls, "skip"), [&] {
            f.settle();
            EXPECT_EQ(f.stores.sessions.activeSessionIndex(), 1);
        });
    }
    {
        SCOPED_TRACE("plan reset");
        doEveryAction(iconButton(bar, "resetPlan"), [&] {
            f.settle();
            EXPECT_EQ(f.stores.sessions.activeSessionIndex(), 0);
        });
    }
}

}  // namespace
}  // namespace budtick::views
