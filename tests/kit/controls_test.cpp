/*
 * Puts real widgets into a window, drives them with focus changes, keys and clicks, and judges
 * them by their state, their accessibility data and the pixels they paint. One parameterised test
 * holds every control in a table to the same contract; the plain tests cover what is particular to
 * icon buttons, the switch and the progress bar. Colour checks compare grabbed pixels with the
 * palette found through the widget itself, so they depend on roles and not on fixed values. Each
 * window lives on the stack and deletes its children when it goes.
 */
#include <functional>

#include <QAccessible>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "kit/focus_ring.h"
#include "kit/icon_button.h"
#include "kit/primary_button.h"
#include "kit/progress_bar.h"
#include "kit/switch.h"
#include "style/palette.h"
#include "support/widget_testing.h"

namespace budtick::kit {
namespace {

using testing::pressKey;
using testing::showActive;
using testing::waitUntil;

// Holds a function that makes the control instead of the control itself, because the table is
// built before main and a widget needs a running QApplication.
struct ControlCase {
    const char* kind;
    std::function<PaintedButton*(QWidget*)> make;
    QString name;
    QSize size;
};

// Found by GoogleTest through the type's namespace; failures then name the control instead of
// dumping the struct's bytes.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.kind; }

// The sizes are exact, not minimums. The primary button's width is two paddings and an icon, which
// leaves no room for its label: "Start" is expected only as the accessible name.
const ControlCase CONTROLS[] = {
    {"ghost icon button",
     [](QWidget* parent) {
         return new IconButton(QStringLiteral("volume"), QStringLiteral("Mute"), IconButton::Variant::Ghost, parent);
     },
     QStringLiteral("Mute"), QSize(28, 28)},
    {"outline icon button",
     [](QWidget* parent) {
         return new IconButton(QStringLiteral("rotate-ccw"), QStringLiteral("Restart"), IconButton::Variant::Outline,
                               parent);
     },
     QStringLiteral("Restart"), QSize(32, 32)},
    {"primary button",
     [](QWidget* parent) { return new PrimaryButton(QStringLiteral("play"), QStringLiteral("Start"), parent); },
     QStringLiteral("Start"), QSize(2 * PrimaryButton::PADDING + PrimaryButton::ICON_SIZE, 40)},
    {"switch", [](QWidget* parent) { return new Switch(QStringLiteral("Auto-play next session"), parent); },
     QStringLiteral("Auto-play next session"), QSize(24, 14)},
};

class control_test : public ::testing::TestWithParam<ControlCase> {};

TEST_P(control_test, is_named_takes_keyboard_focus_with_a_ring_and_is_pressed_by_space_and_enter)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Created ahead of the control, so it comes first in the window's tab order and one Tab leads
    // from it to the control.
    auto* before = new QPushButton(QStringLiteral("before"), &window);
    PaintedButton* control = GetParam().make(&window);
    layout->addWidget(before);
    layout->addWidget(control);
    // Without an active window no widget really has the focus, and the focus checks below would
    // fail for the wrong reason.
    ASSERT_TRUE(showActive(window));

    // The layout must not have stretched the control, although the column is as wide as the push
    // button needs.
    EXPECT_EQ(control->size(), GetParam().size);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), GetParam().name);
    // Assistive technology presses a control through its actions, so an empty list would leave it
    // readable but not usable.
    EXPECT_TRUE(accessible->actionInterface() && !accessible->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);

    // Tab reaches it, and keyboard focus shows the ring just outside the control.
    before->setFocus(Qt::OtherFocusReason);
    pressKey(before, Qt::Key_Tab);
    ASSERT_TRUE(control->hasFocus());
    EXPECT_TRUE(control->isFocusVisible());
    ASSERT_NE(control->focusRing(), nullptr);
    EXPECT_TRUE(control->focusRing()->isVisible());
    const int reach = control->focusRing()->reach();
    EXPECT_EQ(reach, FocusRing::WIDTH + (control->focusRing()->isGapped() ? FocusRing::GAP : 0));
    // Both rectangles are in the coordinates of the control's parent. The ring lies around the
    // control, so it is larger by twice the reach in each direction: a reach of 3 would put a 34
    // by 34 ring around a 28 by 28 button.
    EXPECT_EQ(control->focusRing()->geometry(), control->geometry().adjusted(-reach, -reach, reach, reach));

    int clicks = 0;
    // Connected after the focus steps; from here each key must add exactly one click.
    QObject::connect(control, &QAbstractButton::clicked, &window, [&clicks] { ++clicks; });
    pressKey(control, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    pressKey(control, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);

    // Focus that leaves takes the ring with it.
    before->setFocus(Qt::BacktabFocusReason);
    EXPECT_FALSE(control->isFocusVisible());
    EXPECT_FALSE(control->focusRing()->isVisible());
}

// The prefix makes these run as `kit/control_test`, a suite apart from the plain `control_test`
// cases below.
INSTANTIATE_TEST_SUITE_P(kit, control_test, ::testing::ValuesIn(CONTROLS));

TEST(control_test, focus_from_a_click_shows_no_ring)
{
    QWidget window;
    auto* button =
        new IconButton(QStringLiteral("volume"), QStringLiteral("Mute"), IconButton::Variant::Ghost, &window);
    ASSERT_TRUE(showActive(window));
    // The focus is just as real as after Tab; only the reason passed along differs, and the ring
    // depends on it.
    button->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_FALSE(button->isFocusVisible());
}

TEST(control_test, icon_buttons_swap_their_icon_and_draw_it_in_their_role)
{
    QWidget window;
    style::applyPalette(&window, "default");
    auto* button =
        new IconButton(QStringLiteral("volume"), QStringLiteral("Mute"), IconButton::Variant::Ghost, &window);
    // The role is set before the icon is swapped, so the new icon has to take over a role chosen
    // earlier.
    button->setIconRole(style::ColorRole::Primary);
    button->setIcon(QStringLiteral("volume-off"));
    EXPECT_EQ(button->iconName(), QStringLiteral("volume-off"));

    const QColor primary = style::paletteOf(button).color(style::ColorRole::Primary);
    const QImage image = button->grab().toImage();
    int inPrimary = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inPrimary += image.pixelColor(x, y).rgb() == primary.rgb();
    // Only exact matches count. Antialiased edge pixels are blends and drop out, so the threshold
    // asks for a clear amount of solid line, not for the icon's full area.
    EXPECT_GT(inPrimary, 20);
}

// Pixels the thumb never covers at either end: the track's own colour.
QColor trackColour(Switch& control)
{
    const QImage image = control.grab().toImage();
    // The switch is 24 by 14, so x = 5 and x = 19 mirror each other at mid height. The checked
    // state flips before the thumb has slid over, so call this only once the thumb is at rest. The
    // image is in device pixels: at a ratio of 2 the point (19, 7) is read at (38, 14).
    const QPoint uncovered = control.isChecked() ? QPoint(5, 7) : QPoint(19, 7);
    return image.pixelColor(uncovered * image.devicePixelRatio());
}

TEST(control_test, switch_shows_its_state_in_the_track_and_slides_the_thumb)
{
    // Two palettes, so that a colour fixed in the painting code cannot pass in both.
    for (const char* paletteName : {"default", "default-dark"}) {
        SCOPED_TRACE(paletteName);
        QWidget window;
        style::applyPalette(&window, paletteName);
        auto* control = new Switch(QStringLiteral("Auto-play next session"), &window);
        ASSERT_TRUE(showActive(window));
        const style::Palette& palette = style::paletteOf(control);

        EXPECT_FALSE(control->isChecked());
        EXPECT_EQ(trackColour(*control).rgb(), palette.color(style::ColorRole::Input).rgb());

        int toggles = 0;
        QObject::connect(control, &QAbstractButton::toggled, &window, [&toggles] { ++toggles; });
        control->click();
        // Waits for the exact end of the slide, because a thumb still under way could cover the
        // sampled point.
        ASSERT_TRUE(waitUntil([control] { return control->thumbPosition() == 1.0; }));
        EXPECT_EQ(trackColour(*control).rgb(), palette.color(style::ColorRole::Primary).rgb());

        control->setFocus(Qt::TabFocusReason);
        pressKey(control, Qt::Key_Space);
        EXPECT_FALSE(control->isChecked());
        ASSERT_TRUE(waitUntil([control] { return control->thumbPosition() == 0.0; }));
        EXPECT_EQ(trackColour(*control).rgb(), palette.color(style::ColorRole::Input).rgb());
        // One toggle from the click and one from Space; a key press handled twice would show here.
        EXPECT_EQ(toggles, 2);
    }
}

TEST(control_test, progress_bar_fills_its_share_in_primary_and_sweeps_while_the_whole_is_unknown)
{
    for (const char* paletteName : {"default", "default-dark"}) {
        SCOPED_TRACE(paletteName);
        QWidget window;
        style::applyPalette(&window, paletteName);
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new ProgressBar(QStringLiteral("Downloading update"), &window);
        layout->addWidget(bar);
        window.resize(220, 40);
        ASSERT_TRUE(showActive(window));
        EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus) << "it is read, not used";
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
        ASSERT_NE(accessible->valueInterface(), nullptr);

        // 45.6 percent is reported as 45 below, so the share is cut and not rounded, in the name
        // and in the value alike. The pixels sampled at 20 and 70 percent of the width lie well to
        // either side of the fill's edge.
        bar->setFraction(0.456);
        const style::Palette& palette = style::paletteOf(bar);
        const QImage image = bar->grab().toImage();
        const int middle = static_cast<int>(image.height() / 2);
        EXPECT_EQ(image.pixelColor(static_cast<int>(image.width() * 0.2), middle).rgb(),
                  palette.color(style::ColorRole::Primary).rgb());
        EXPECT_EQ(image.pixelColor(static_cast<int>(image.width() * 0.7), middle).rgb(),
                  palette.color(style::ColorRole::Muted).rgb());
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Downloading update: 45 %"));
        EXPECT_EQ(accessible->valueInterface()->currentValue(), QVariant(45));
        EXPECT_FALSE(bar->isSweeping());

        // Without a whole to measure against, a segment sweeps across, and only while it is seen.
        bar->setFraction(std::nullopt);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Downloading update"));
        // An invalid value tells a screen reader that the share is unknown; a 0 would claim that
        // nothing has been done.
        EXPECT_FALSE(accessible->valueInterface()->currentValue().isValid());
        ASSERT_TRUE(bar->isSweeping());
        const qreal from = bar->sweepPosition();
        EXPECT_TRUE(waitUntil([&] { return bar->sweepPosition() != from; }));
        bar->hide();
        // Checked right after `hide`, with no waiting: the sweep must stop with the hiding itself
        // and not at some later tick.
        EXPECT_FALSE(bar->isSweeping());
    }
}

}  // namespace
}  // namespace budtick::kit
