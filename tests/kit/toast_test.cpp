/*
 * Checks the toast area of a window through real widgets and a running event loop: icons,
 * stacking, mouse handling, lifetimes and the action button. Each test shows toasts in a
 * ToastWindow, keeps the returned id or reads the list, newest first, and waits with waitUntil
 * wherever an animation or timer has to run. Showing, expiring and clicking change the list at
 * once, while the widgets fade and go later, so the tests check the list directly and wait only
 * for the widgets.
 */
#include "kit/toast_area.h"

#include <QAbstractAnimation>
#include <QAccessible>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include "support/widget_testing.h"

namespace budtick::kit {
namespace {

using testing::sendEnter;
using testing::sendLeave;
using testing::waitUntil;

// An 800 by 600 window with its own toast area. The window is declared first because the area is
// built with it as parent, and it deletes the area when the test ends.
struct ToastWindow {
    QWidget window;
    ToastArea* area;

    ToastWindow()
        : area(new ToastArea(&window))
    {
        window.resize(800, 600);
        window.show();
    }

    // Looks at every Toast below the window and not just at the area's list, so toasts that have
    // left the list but are still fading count too. It is also true when there are no toasts at
    // all, so show one before waiting on it.
    [[nodiscard]] bool settled() const
    {
        const QList<Toast*> all = window.findChildren<Toast*>();
        return std::none_of(all.begin(), all.end(), [](const Toast* t) { return t->isAnimating(); });
    }
};

struct KindCase {
    ToastKind kind;
    const char* icon;
};

// Lets GoogleTest print a readable name for a failed case. The lookup goes by the argument's
// namespace, so this has to stay beside KindCase.
void PrintTo(const KindCase& c, std::ostream* os) { *os << (*c.icon ? c.icon : "plain"); }

class toast_kind_test : public ::testing::TestWithParam<KindCase> {};

TEST_P(toast_kind_test, shows_the_kinds_icon)
{
    ToastWindow w;
    const int id = w.area->show(QStringLiteral("Saved preset"), GetParam().kind);
    ASSERT_NE(w.area->toast(id), nullptr);
    EXPECT_EQ(w.area->toast(id)->iconName(), QString::fromLatin1(GetParam().icon));
    // The free function and the toast are held to the same expected name, so they cannot drift
    // apart.
    EXPECT_EQ(toastIconName(GetParam().kind), QString::fromLatin1(GetParam().icon));
    // Only the loading kind turns its icon.
    const auto* spin = w.area->toast(id)->findChild<QVariantAnimation*>(QStringLiteral("spin"));
    // The animation object has to exist for every kind; only whether it runs differs.
    ASSERT_NE(spin, nullptr);
    EXPECT_TRUE(waitUntil([&w, id] { return w.area->toast(id)->isVisible(); }));
    // Comparing two truth values checks both directions in one line: running for Loading, and not
    // running for the other five kinds.
    EXPECT_EQ(spin->state() == QAbstractAnimation::Running, GetParam().kind == ToastKind::Loading);
}

INSTANTIATE_TEST_SUITE_P(kit, toast_kind_test,
                         ::testing::Values(KindCase{ToastKind::Plain, ""}, KindCase{ToastKind::Success, "circle-check"},
                                           KindCase{ToastKind::Info, "circle-info"},
                                           KindCase{ToastKind::Warning, "triangle-alert"},
                                           KindCase{ToastKind::Error, "octagon-x"},
                                           KindCase{ToastKind::Loading, "loader"}));

// Shows five toasts, two more than fit, to check which stay visible and how the three in view are
// placed behind each other.
TEST(toast_test, stacks_the_newest_three_in_the_bottom_right_corner)
{
    ToastWindow w;
    for (const char* text : {"one", "two", "three", "four", "five"})
        w.area->show(QString::fromLatin1(text), ToastKind::Plain, 0);
    // Placements move while toasts animate, so the exact positions below hold only after this
    // wait.
    ASSERT_TRUE(waitUntil([&w] { return w.settled(); }));

    const QList<Toast*>& toasts = w.area->toasts();
    ASSERT_EQ(toasts.size(), 5);
    EXPECT_EQ(toasts.first()->text(), QStringLiteral("five"));
    EXPECT_EQ(w.area->visibleToasts(), toasts.mid(0, 3));
    // Index 0 is the newest, so "five", "four" and "three" are visible, while "two" and "one" stay
    // in the list but hidden.
    for (qsizetype i = 0; i < toasts.size(); ++i)
        EXPECT_EQ(toasts[i]->isVisible(), i < ToastArea::VISIBLE_TOASTS) << i;

    const QRectF front = toasts[0]->placement().card;
    // The card is a QRectF, whose right edge is left plus width, so it equals 800 minus the margin
    // exactly. An integer QRect would report one less.
    EXPECT_EQ(front.right(), w.window.width() - ToastArea::MARGIN);
    EXPECT_EQ(front.bottom(), w.window.height() - ToastArea::MARGIN);
    EXPECT_EQ(front.width(), Toast::WIDTH);
    // Older toasts sit behind, each a little higher and smaller, showing no content.
    for (qsizetype i = 1; i < ToastArea::VISIBLE_TOASTS; ++i) {
        EXPECT_LT(toasts[i]->placement().card.top(), toasts[i - 1]->placement().card.top());
        EXPECT_LT(toasts[i]->placement().scale, toasts[i - 1]->placement().scale);
        EXPECT_EQ(toasts[i]->placement().contentOpacity, 0);
        // Qt draws children in list order, so a lower index lies beneath a higher one.
        EXPECT_LT(w.area->children().indexOf(toasts[i]), w.area->children().indexOf(toasts[i - 1]));  // drawn under
    }
}

TEST(toast_test, takes_the_mouse_only_on_its_toasts_and_opens_out_under_the_pointer)
{
    ToastWindow w;
    w.area->show(QStringLiteral("one"), ToastKind::Plain, 0);
    w.area->show(QStringLiteral("two"), ToastKind::Plain, 0);
    ASSERT_TRUE(waitUntil([&w] { return w.settled(); }));

    // This point is in the area's coordinates but is used in the window's below, which works as
    // long as the area starts at the window's top left corner.
    const QPoint onFront = w.area->toasts().first()->geometry().center();
    // The area is much larger than its toasts, yet a point away from them must fall through to the
    // window.
    EXPECT_EQ(w.window.childAt(10, 10), nullptr);
    EXPECT_NE(w.window.childAt(onFront), nullptr);
    EXPECT_NE(w.window.childAt(onFront), w.area);  // the toast itself

    // A page put into the window later stays beneath the toasts.
    auto* page = new QWidget(&w.window);
    // A new child starts on top of its siblings and this one fills the window, so the toast is
    // found below only if the area comes to the front again.
    page->setGeometry(w.window.rect());
    page->show();
    EXPECT_EQ(w.window.childAt(10, 10), page);
    EXPECT_TRUE(qobject_cast<Toast*>(w.window.childAt(onFront)));

    sendEnter(w.area);
    EXPECT_TRUE(w.area->isExpanded());
    ASSERT_TRUE(waitUntil([&w] { return w.settled(); }));
    const QRectF front = w.area->toasts()[0]->placement().card;
    const QRectF older = w.area->toasts()[1]->placement().card;
    // Once opened out, the older toast sits above the front one with exactly the gap between them,
    // and its content shows.
    EXPECT_EQ(older.bottom() + ToastArea::EXPANDED_GAP, front.top());
    EXPECT_EQ(w.area->toasts()[1]->placement().contentOpacity, 1);

    sendLeave(w.area);
    EXPECT_FALSE(w.area->isExpanded());
}

// Covers both ways a toast can end without a click: its own timer, and a direct call to expire().
TEST(toast_test, goes_when_its_lifetime_ends)
{
    ToastWindow w;
    const int lasting = w.area->show(QStringLiteral("Saved preset"));
    EXPECT_EQ(w.area->toast(lasting)->lifetime(), ToastArea::DEFAULT_LIFETIME_MS);

    // A short lifetime runs out by itself.
    w.area->show(QStringLiteral("Sessions updated"), ToastKind::Plain, 1);
    // Still two, even with a 1 ms lifetime, because no events run between show() and this check
    // and so the timer cannot fire yet.
    EXPECT_EQ(w.area->toasts().size(), 2);
    ASSERT_TRUE(waitUntil([&w] { return w.area->toasts().size() == 1; }));
    EXPECT_EQ(w.area->toasts().first()->id(), lasting);

    // Expiring does the same without the wait; the area hides once the last toast has faded.
    w.area->toast(lasting)->expire();
    // The list empties inside the call and the id stops resolving, although the widget lives on
    // until its fade is over.
    EXPECT_TRUE(w.area->toasts().isEmpty());
    EXPECT_EQ(w.area->toast(lasting), nullptr);
    EXPECT_TRUE(waitUntil([&w] { return !w.area->isVisible() && w.window.findChildren<Toast*>().isEmpty(); }));
}

TEST(toast_test, action_button_runs_the_callback_and_dismisses)
{
    ToastWindow w;
    int updates = 0;
    const int id = w.area->show(QStringLiteral("Update available"), ToastKind::Info, 3000,
                                ToastAction{QStringLiteral("Update now"), [&updates] { ++updates; }});
    auto* button = w.area->toast(id)->findChild<ToastActionButton*>(QStringLiteral("toastAction"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Update now"));
    // click() runs the handler before it returns, so the count and the removal can be checked
    // without a wait.
    button->click();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(w.area->toast(id), nullptr);

    // Assistive technology's press runs the same click, at once.
    const int second = w.area->show(QStringLiteral("Update available"), ToastKind::Info, 3000,
                                    ToastAction{QStringLiteral("Update now"), [&updates] { ++updates; }});
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(
        testing::namedChild<ToastActionButton>(w.area->toast(second), QStringLiteral("toastAction")));
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // Press must be the only action on offer, so an extra one would fail here too.
    EXPECT_EQ(accessible->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The checks that follow do not wait. Qt's stock button interface answers a press with
    // animateClick(), whose click comes later, and the count would then still be 1.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(w.area->toast(second), nullptr);
}

}  // namespace
}  // namespace budtick::kit
