/*
 * Checks the tooltip that a window shares among its controls: when it shows, where it sits, and
 * how it names its control. Most tests build a TooltipWindow, make it active, send enter, leave,
 * key or mouse events to a control and then look the tooltip up again from the window. Nothing
 * waits between an event and its check, so showing, moving and hiding all have to happen inside
 * the event itself.
 */
#include "kit/instant_tooltip.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "kit/icon_button.h"
#include "support/widget_testing.h"

namespace budtick::kit {
namespace {

using testing::pressKey;
using testing::sendEnter;
using testing::sendLeave;
using testing::showActive;

// A window with a plain button and two outlined icon buttons below it, room enough above them.
struct TooltipWindow {
    QWidget window;
    QPushButton* first;
    IconButton* restart;
    IconButton* skip;

    // Both icon buttons start out named "unnamed", so a test that finds "Restart" knows the name
    // came from the tooltip. The 60 px of spacing leaves room for the tooltip above the first of
    // them.
    TooltipWindow()
    {
        window.resize(300, 200);
        auto* layout = new QVBoxLayout(&window);
        first = new QPushButton(QStringLiteral("first"), &window);
        restart = new IconButton(QStringLiteral("rotate-ccw"), QStringLiteral("unnamed"), IconButton::Variant::Outline,
                                 &window);
        skip = new IconButton(QStringLiteral("skip-forward"), QStringLiteral("unnamed"), IconButton::Variant::Outline,
                              &window);
        layout->addWidget(first);
        layout->addSpacing(60);
        layout->addWidget(restart, 0, Qt::AlignHCenter);
        layout->addWidget(skip, 0, Qt::AlignHCenter);
        setInstantTooltip(restart, QStringLiteral("Restart"));
        setInstantTooltip(skip, QStringLiteral("Skip"));
    }

    // Looked up on each call and not stored, because the label does not exist until a tooltip
    // first shows; until then this returns null.
    [[nodiscard]] InstantTooltip* tooltip() const { return InstantTooltip::find(&window); }
};

// Checks that the tooltip is just above the control and centred on it. The tooltip must not be
// null.
void expectAbove(const InstantTooltip* tooltip, const QWidget* control)
{
    // Maps the control into window coordinates so that it can be compared with the tooltip's
    // geometry.
    const QRect target(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(tooltip->isAbove());
    EXPECT_LT(tooltip->geometry().bottom(), target.top());
    // Allows for two pixels beyond the gap. With the control's top at 100, the tooltip's bottom
    // may be anywhere from 98 minus GAP up to 99.
    EXPECT_GE(tooltip->geometry().bottom(), target.top() - InstantTooltip::GAP - 2);
    // Whole-pixel centres of odd and even widths can differ by one, so one pixel is allowed.
    EXPECT_LE(std::abs(tooltip->geometry().center().x() - target.center().x()), 1);
}

TEST(tooltip_test, shows_at_once_above_its_control_on_hover_and_hides_on_leave)
{
    TooltipWindow w;
    ASSERT_TRUE(showActive(w.window));
    EXPECT_EQ(w.tooltip(), nullptr);  // made on first use

    sendEnter(w.restart);
    InstantTooltip* tooltip = w.tooltip();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(tooltip->isVisible());
    EXPECT_EQ(tooltip->text(), QStringLiteral("Restart"));
    EXPECT_EQ(tooltip->anchor(), w.restart);
    expectAbove(tooltip, w.restart);

    // The same label moves to the next control; the window has only one.
    sendLeave(w.restart);
    EXPECT_FALSE(tooltip->isVisible());
    sendEnter(w.skip);
    // The same pointer as before, which together with the count of 1 shows that the label is
    // reused and not made again for each control.
    EXPECT_EQ(w.tooltip(), tooltip);
    EXPECT_EQ(w.window.findChildren<InstantTooltip*>().size(), 1);
    EXPECT_EQ(tooltip->text(), QStringLiteral("Skip"));
    expectAbove(tooltip, w.skip);

    // Clicking the control puts its tooltip away.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), w.skip->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Only the press is sent, never a release, so the tooltip has to go on the press and not on
    // the finished click.
    QApplication::sendEvent(w.skip, &press);
    EXPECT_FALSE(tooltip->isVisible());
}

TEST(tooltip_test, shows_on_keyboard_focus_and_hides_when_focus_goes)
{
    TooltipWindow w;
    ASSERT_TRUE(showActive(w.window));
    w.first->setFocus(Qt::OtherFocusReason);
    // Tab follows the order in which the widgets were created: first, restart, skip.
    pressKey(w.first, Qt::Key_Tab);
    ASSERT_TRUE(w.restart->hasFocus());
    // No enter event has been sent, so keyboard focus alone must be able to create the label.
    ASSERT_NE(w.tooltip(), nullptr);
    EXPECT_TRUE(w.tooltip()->isVisible());
    EXPECT_EQ(w.tooltip()->text(), QStringLiteral("Restart"));
    expectAbove(w.tooltip(), w.restart);

    pressKey(w.restart, Qt::Key_Tab);
    EXPECT_TRUE(w.skip->hasFocus());
    EXPECT_EQ(w.tooltip()->text(), QStringLiteral("Skip"));

    // The plain button has no tooltip, so focus arriving there leaves nothing to show.
    w.first->setFocus(Qt::BacktabFocusReason);
    EXPECT_FALSE(w.tooltip()->isVisible());
}

TEST(tooltip_test, names_the_control_after_its_tooltip_and_can_be_removed)
{
    TooltipWindow w;
    ASSERT_TRUE(showActive(w.window));
    // The name is already right before any tooltip has been shown, so a screen reader does not
    // depend on hovering.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.restart)->text(QAccessible::Name), QStringLiteral("Restart"));
    EXPECT_EQ(instantTooltip(w.restart), QStringLiteral("Restart"));

    sendEnter(w.restart);
    setInstantTooltip(w.restart, QStringLiteral("Start over"));
    EXPECT_EQ(w.tooltip()->text(), QStringLiteral("Start over"));  // follows a change while shown
    EXPECT_EQ(w.restart->accessibleName(), QStringLiteral("Start over"));

    // An empty text takes the tooltip off the control: it hides at once and a new enter event does
    // not bring it back. The label itself stays in the window, only hidden, which is why the next
    // line can still call it.
    setInstantTooltip(w.restart, QString());
    EXPECT_FALSE(w.tooltip()->isVisible());
    sendEnter(w.restart);
    EXPECT_FALSE(w.tooltip()->isVisible());
}

TEST(tooltip_test, drops_below_a_control_at_the_top_edge_of_the_window)
{
    QWidget window;
    window.resize(200, 100);
    auto* control =
        new IconButton(QStringLiteral("gear"), QStringLiteral("Settings"), IconButton::Variant::Ghost, &window);
    // Placed by hand with only 2 px above it, too little for a tooltip, so the label has to go
    // underneath.
    control->move(80, 2);
    setInstantTooltip(control, QStringLiteral("Settings"));
    ASSERT_TRUE(showActive(window));
    sendEnter(control);
    InstantTooltip* tooltip = InstantTooltip::find(&window);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_FALSE(tooltip->isAbove());
    // The control is a direct child of the window, so both rectangles are in the same coordinates
    // and need no mapping.
    EXPECT_GT(tooltip->geometry().top(), control->geometry().bottom());
}

}  // namespace
}  // namespace budtick::kit
