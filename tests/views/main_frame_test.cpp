#include "views/main_frame.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "kit/focus_ring.h"
#include "kit/icon_button.h"
#include "kit/instant_tooltip.h"
#include "kit/primary_button.h"
#include "kit/switch.h"
#include "kit/text_button.h"
#include "style/palette.h"
#include "style/theme.h"
#include "support/widget_testing.h"
#include "view_fixture.h"
#include "views/keyboard_shortcuts.h"
#include "views/presets/preset_picker.h"
#include "views/router.h"
#include "views/side_nav.h"
#include "views/timer_page.h"

namespace budtick::views {
namespace {

using testing::namedChild;
using testing::shownPage;

SideNav* sideNav(const MainFrame* frame) { return namedChild<SideNav>(frame, QStringLiteral("SideNav")); }

// Members are destroyed in reverse order, so the frame goes before the router it was given, and
// both go before the stores in the base class. Keep the router declared above the frame.
struct FrameFixture : testing::ViewFixture {
    Router router;
    std::unique_ptr<MainFrame> frame;

    FrameFixture()
    {
        // The plan goes in before the frame is built, so the timer page starts with sessions and
        // not with the empty-plan offer. This plan has eight sessions; the Tab test below counts
        // on that when it looks for session 9.
        store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
        frame = std::make_unique<MainFrame>(context(), router);
        frame->resize(700, 760);
        frame->show();
        frame->activateWindow();
        // Handling one event can post further ones (show, activation, layout, paint), so a few
        // turns run before a test reads geometry or focus.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Dropping the alpha channel lets two grabs be compared as plain colours. Callers use widget
    // coordinates as pixel positions, which match at a device pixel ratio of 1.
    QImage grab() const { return frame->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST(main_frame_test, a_page_may_navigate_away_from_inside_its_own_click_handler)
{
    FrameFixture f;
    // A QPointer turns null when the page is destroyed, so the test can tell "replaced" from
    // "deleted".
    QPointer<TimerPage> page = qobject_cast<TimerPage*>(shownPage(f.frame.get()));
    ASSERT_TRUE(page);
    auto* play = namedChild<kit::PrimaryButton>(page.data(), QStringLiteral("playPause"));
    // Sender and receiver live in one thread, so the lambda runs directly inside click() and the
    // route changes while the button is still on the call stack.
    QObject::connect(play, &QAbstractButton::clicked, play, [&f] { f.router.navigate("/settings"); });

    play->click();  // the page is replaced while its button is still inside click()
    EXPECT_NE(shownPage(f.frame.get()), page.data());
    EXPECT_TRUE(page) << "the old page goes only after its handler has returned";
    // processEvents() called from a test body leaves deferred deletes from the same loop level
    // pending; sending them by type, for all receivers, runs them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);

    // The old page no longer follows the stores once it is gone.
    f.stores.timer.pauseTimer();
    EXPECT_EQ(f.router.path(), "/settings");
}

TEST(main_frame_test, routes_pages_and_marks_the_active_item)
{
    testing::ViewFixture f;
    Router router;
    MainFrame frame(f.context(), router);
    frame.resize(700, 700);
    SideNav* nav = sideNav(&frame);
    ASSERT_EQ(nav->items().size(), 4u);
    NavItem* focus = nav->items()[0];
    NavItem* settings = nav->settingsItem();

    EXPECT_NE(qobject_cast<TimerPage*>(shownPage(&frame)), nullptr);
    EXPECT_TRUE(focus->isActive());
    EXPECT_FALSE(settings->isActive());
    EXPECT_EQ(nav->versionText(), "v") << "before the version has been read";
    nav->setVersion("0.3.2");
    EXPECT_EQ(nav->versionText(), "v0.3.2");

    settings->click();
    EXPECT_TRUE(settings->isActive());
    EXPECT_FALSE(focus->isActive());
    QWidget* settingsPage = shownPage(&frame);
    settings->click();  // the page shown: replaced, not entered again
    EXPECT_EQ(shownPage(&frame), settingsPage);
    EXPECT_EQ(router.historySize(), 2u);

    router.navigate("/Settings/presets");
    EXPECT_TRUE(settings->isActive());

    // The rail's items in order, each opening its page and marked while it is shown.
    const struct {
        const char* label;
        const char* path;
        const char* page;
    } items[] = {
        {"Focus", "/", "TimerPage"},
        {"Statistics", "/analytics", "StatisticsPage"},
        {"Calendar", "/calendar", "CalendarPage"},
        {"Settings", "/settings", "SettingsPage"},
    };
    for (std::size_t i = 0; i < std::size(items); ++i) {
        NavItem* item = nav->items()[i];
        EXPECT_EQ(item->accessibleName(), items[i].label);
        item->click();
        EXPECT_EQ(router.path(), items[i].path);
        EXPECT_EQ(shownPage(&frame)->objectName(), items[i].page);
        for (std::size_t j = 0; j < std::size(items); ++j)
            EXPECT_EQ(nav->items()[j]->isActive(), i == j) << items[i].label << " shown, " << items[j].label;
    }
    router.navigate("/CALENDAR");
    EXPECT_TRUE(nav->items()[2]->isActive());
    router.navigate("/nowhere");
    for (NavItem* item : nav->items())
        EXPECT_FALSE(item->isActive());

    nav->setUpdateAvailable(true);
    EXPECT_TRUE(settings->showsDot());
    EXPECT_FALSE(nav->items()[1]->showsDot());
}

TEST(main_frame_test, a_first_start_offers_choose_a_plan_which_opens_the_preset_list_with_the_focus)
{
    testing::ViewFixture f;
    Router router;
    MainFrame frame(f.context(), router);
    frame.resize(700, 760);
    ASSERT_TRUE(testing::showActive(frame));
    QCoreApplication::processEvents();
    auto* choose = namedChild<kit::TextButton>(shownPage(&frame), QStringLiteral("choosePlan"));
    EXPECT_TRUE(choose->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), choose) << "the keyboard starts at the way forward";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(choose)->text(QAccessible::Name), "Choose a plan");
    const auto stored = f.store.storage.entries();

    testing::pressKey(choose, Qt::Key_Space);
    ASSERT_TRUE(testing::waitUntil([&] {
        auto* picker = shownPage(&frame)->findChild<PresetPicker*>();
        return picker && picker->isPopupShown();
    }));
    auto* picker = shownPage(&frame)->findChild<PresetPicker*>();
    EXPECT_EQ(frame.focusWidget(), picker) << "the focus is back on the picker when its list closes";
    EXPECT_TRUE(sideNav(&frame)->settingsItem()->isActive());
    EXPECT_EQ(f.store.storage.entries(), stored) << "the empty plan stays as it is";

    // Once there is a plan, the button is gone.
    picker->hidePopup();
    f.store.applyPlan(core::PRESET_OPTIONS[0].sessions, "classic");
    router.navigate("/");
    QCoreApplication::processEvents();
    EXPECT_FALSE(namedChild<kit::TextButton>(shownPage(&frame), QStringLiteral("choosePlan"))->isVisible());
}

// Sum of the three channel distances, from 0 for equal colours to 765 for black against white. Red
// 10 against 20 and green 20 against 10 give 20. Callers ask for at least 30 where something must
// have been drawn and allow 3 or 6 where colours should match.
int difference(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(main_frame_test, keyboard_focus_shows_a_whole_ring_around_every_control_in_every_theme)
{
    FrameFixture f;
    auto* page = qobject_cast<TimerPage*>(shownPage(f.frame.get()));
    ASSERT_NE(page, nullptr);
    const auto named = [page](const char* name) {
        return namedChild<kit::PaintedButton>(page, QString::fromLatin1(name));
    };
    const std::vector<kit::PaintedButton*> controls{
        sideNav(f.frame.get())->items()[0],  // active: filled with --primary
        sideNav(f.frame.get())->items()[1],
        sideNav(f.frame.get())->items()[2],
        sideNav(f.frame.get())->items()[3],
        named("resetPlan"),
        named("mute"),
        named("autoplay"),
        named("restart"),
        named("playPause"),
        named("skip")};
    for (const style::Palette& palette : style::palettes()) {
        style::applyPalette(f.frame.get(), palette.name());
        for (kit::PaintedButton* control : controls) {
            SCOPED_TRACE(palette.name() + " " + control->accessibleName().toStdString());
            f.frame->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            const QImage without = f.grab();
            control->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            ASSERT_TRUE(control->isFocusVisible());
            const QImage with = f.grab();

            // The middle of the ring's band, on each side of the control.
            const kit::FocusRing* ring = control->focusRing();
            ASSERT_NE(ring, nullptr);
            const QRect box = ring->geometry().translated(ring->parentWidget()->mapTo(f.frame.get(), QPoint(0, 0)));
            const int band = kit::FocusRing::WIDTH / 2;
            const QPoint sides[] = {{box.center().x(), box.top() + band},
                                    {box.center().x(), box.bottom() - band},
                                    {box.left() + band, box.center().y()},
                                    {box.right() - band, box.center().y()}};
            for (const QPoint& side : sides) {
                EXPECT_GE(difference(with.pixelColor(side), without.pixelColor(side)), 30)
                    << "at " << side.x() << "," << side.y();
            }
            if (ring->isGapped()) {
                // Between the ring and the fill the background shows through.
                const QPoint gap(box.center().x(), box.top() + kit::FocusRing::WIDTH + kit::FocusRing::GAP / 2);
                EXPECT_LE(difference(with.pixelColor(gap), without.pixelColor(gap)), 3);
            }
        }
    }
}

TEST(main_frame_test, tab_and_shift_tab_walk_the_whole_window_in_edit_mode_the_same_way)
{
    FrameFixture f;
    f.router.navigate("/settings");
    QCoreApplication::processEvents();
    QWidget* page = shownPage(f.frame.get());
    const auto click = [page](const char* name) {
        auto* control = namedChild<QWidget>(page, QString::fromLatin1(name));
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        QCoreApplication::processEvents();
    };
    click("editSessions");
    click("addFocus");  // a card made now, then moved up one place
    // The list must stay alive in a variable, because the iterator found in it is used further
    // down.
    const QList<QWidget*> all = page->findChildren<QWidget*>();
    const auto handle =
        std::ranges::find_if(all, [](const QWidget* w) { return w->accessibleName() == "Reorder session 9"; });
    ASSERT_NE(handle, all.end());
    // Alt+Up moves the new card from place 9 to place 8, so creation order and list order now
    // differ and a Tab chain built in creation order would show.
    QTest::keyClick(*handle, Qt::Key_Up, Qt::AltModifier);

    // Starts on "Add Focus Session" and tabs until the focus is back there. The first step always
    // runs, because the focus is on the start then; the limit of 45 ends a walk that never
    // returns. A control without an accessible name is recorded by its object name.
    const auto walk = [](Qt::KeyboardModifiers modifiers) {
        auto* start = namedChild<QWidget>(QApplication::activeWindow(), QStringLiteral("addFocus"));
        start->setFocus(Qt::TabFocusReason);
        std::vector<std::string> visited;
        for (int i = 0; i < 45 && (i == 0 || QApplication::focusWidget() != start); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            const QWidget* focus = QApplication::focusWidget();
            visited.push_back(
                (focus->accessibleName().isEmpty() ? focus->objectName() : focus->accessibleName()).toStdString());
        }
        return visited;
    };
    const std::vector<std::string> forward = walk(Qt::NoModifier);
    std::vector<std::string> backward = walk(Qt::ShiftModifier);
    // Position of a name in the walk; a name that was not visited gets forward.size().
    const auto at = [&](const std::string& name) { return std::ranges::find(forward, name) - forward.begin(); };
    EXPECT_LT(at("Focus"), at("Settings"));
    EXPECT_LT(at("Settings"), at("Preset"));
    EXPECT_LT(at("Preset"), at("Exit Edit Mode"));
    std::vector<std::string> cards;
    // Three stops for each of nine cards, 27 names, in the order minutes, reorder, remove.
    for (int card = 1; card <= 9; ++card) {
        for (const char* control : {"Session %1 minutes", "Reorder session %1", "Remove session %1"})
            cards.push_back(QString::fromLatin1(control).arg(card).toStdString());
    }
    // Must stop the test on failure: if "Exit Edit Mode" were absent, the iterator below would
    // step past the end.
    ASSERT_LT(at("Exit Edit Mode"), at("Add Focus Session"));
    EXPECT_EQ(
        std::vector<std::string>(forward.begin() + at("Exit Edit Mode") + 1, forward.begin() + at("Add Focus Session")),
        cards)
        << "the cards, the added and the moved one included, in list order";
    EXPECT_EQ(forward.back(), "Add Focus Session") << "one cycle through the window";
    // Backwards: the same cycle in the other order.
    std::ranges::reverse(backward);
    // With stops A, B and start S, forward is A B S and backward is B A S. Reversing gives S A B,
    // and moving the first entry to the end gives A B S again.
    std::rotate(backward.begin(), backward.begin() + 1, backward.end());
    EXPECT_EQ(forward, backward);
}

TEST(main_frame_test, rail_items_are_32_px_squares_and_their_accessible_press_navigates)
{
    FrameFixture f;
    NavItem* focus = sideNav(f.frame.get())->items()[0];
    NavItem* settings = sideNav(f.frame.get())->items()[1];
    const QColor primary = style::paletteOf(focus).color(style::ColorRole::Primary);
    const QImage image = focus->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int middle = image.height() / 2;
    int first = -1;
    int last = -1;
    // Only the outermost matching columns count, so an icon drawn inside the square does not
    // matter. Columns 4 to 35, for example, give 35 - 4 + 1 = 32.
    for (int x = 0; x < image.width(); ++x) {
        if (difference(image.pixelColor(x, middle), primary) <= 6) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    EXPECT_EQ(last - first + 1, NavItem::SIZE) << "the active square";
    // For a floating-point rectangle the bottom is top plus height, one past the last pixel, so
    // the plain difference is the gap: a bottom at 32 and a next top at 48 give 16.
    EXPECT_EQ(settings->mapTo(f.frame.get(), settings->square().topLeft().toPoint()).y()
                  - focus->mapTo(f.frame.get(), focus->square().bottomLeft().toPoint()).y(),
              16)
        << "16 px between the squares";

    // Settings comes first because the frame starts on the timer page; in this order each item is
    // inactive before its first action.
    for (NavItem* item : {settings, focus}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        for (const QString& action : accessible->actionInterface()->actionNames()) {
            accessible->actionInterface()->doAction(action);
            EXPECT_TRUE(item->isActive()) << action.toStdString();
            EXPECT_EQ(f.router.path(), item->path());
        }
    }
}

// While they are on, the keys do what their controls do, through the window's own key handling;
// a text field keeps the letters it types; turned off, the keys do nothing. The controls tell
// their keys in the tooltip and to screen readers only while the keys work.
TEST(main_frame_test, keyboard_shortcuts_act_as_their_controls_while_they_are_on)
{
    FrameFixture f;
    ASSERT_TRUE(testing::showActive(*f.frame));
    core::Stores& stores = f.stores;
    auto* page = qobject_cast<TimerPage*>(shownPage(f.frame.get()));
    ASSERT_NE(page, nullptr);
    auto* restart = namedChild<kit::IconButton>(page, QStringLiteral("restart"));
    EXPECT_EQ(shortcutHint(restart), "R");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(restart);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    EXPECT_TRUE(accessible->actionInterface()
                    ->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                    .contains(QStringLiteral("R")));

    // The timer has to be running for R to have an effect that can be seen.
    stores.timer.startTimer();
    QTest::keyClick(f.frame.get(), Qt::Key_R);
    EXPECT_EQ(stores.timer.status(), core::TimerStatus::Idle);
    QTest::keyClick(f.frame.get(), Qt::Key_S);
    EXPECT_EQ(stores.sessions.activeSessionIndex(), 1);
    QTest::keyClick(f.frame.get(), Qt::Key_M);
    EXPECT_TRUE(stores.settings.muted());
    // The same letter with Ctrl is another command; the newest recorded call shows which one ran.
    QTest::keyClick(f.frame.get(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(f.commands.calls().back().operation, "window:create") << "Ctrl+M opens the mini timer";

    // A field that takes typing keeps its letters.
    auto* field = new QLineEdit(f.frame.get());
    // The field is a child of the frame, so a key it did not accept would travel up to the frame
    // and act as a shortcut.
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_S);
    EXPECT_EQ(field->text(), "s");
    EXPECT_EQ(stores.sessions.activeSessionIndex(), 1);
    delete field;

    // Takes no argument and flips the setting: this call turns the keys off, the one below turns
    // them on again.
    stores.settings.setKeyboardShortcuts();
    // No event loop turn comes before this key, so the setting must already count at the moment of
    // the press.
    QTest::keyClick(f.frame.get(), Qt::Key_S);
    EXPECT_EQ(stores.sessions.activeSessionIndex(), 1);
    QCoreApplication::processEvents();  // the page follows the stores on the next turn of the loop
    EXPECT_TRUE(shortcutHint(restart).isEmpty());
    stores.settings.setKeyboardShortcuts();

    // Navigation comes after all checks on the timer page's controls, since it may replace that
    // page, and Ctrl+Q comes last because it hides the window.
    QTest::keyClick(f.frame.get(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(f.router.path(), "/settings");
    QTest::keyClick(f.frame.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(f.frame->isVisible());
}

}  // namespace
}  // namespace budtick::views
