// Renders the kit's controls in the default light and dark palettes to PNG files, to be looked at
// by eye: kit_gallery <prefix> writes <prefix>-<palette>-<ratio>x.png and
// <prefix>-toasts-<palette>-<ratio>x.png. Run with QT_SCALE_FACTOR=2 for the high-DPI pictures.
#include <cstdlib>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/icon.h"
#include "kit/icon_button.h"
#include "kit/instant_tooltip.h"
#include "kit/primary_button.h"
#include "kit/switch.h"
#include "kit/toast_area.h"
#include "style/palette.h"
#include "style/typography.h"

namespace {

using namespace budtick;
using namespace budtick::kit;

// The order here is the left-to-right order in the icon picture. IconStrip takes its width from
// the count, at 34 px a name: these 15 need 510 px of the 608 px that the 640 px window leaves
// between its 16 px margins, so a list of 18 or more would no longer fit.
const QStringList ICONS = {
    QStringLiteral("alarm-clock"),    QStringLiteral("gear"),         QStringLiteral("stopwatch-reset"),
    QStringLiteral("volume"),         QStringLiteral("volume-off"),   QStringLiteral("picture-in-picture"),
    QStringLiteral("rotate-ccw"),     QStringLiteral("play"),         QStringLiteral("pause"),
    QStringLiteral("skip-forward"),   QStringLiteral("circle-check"), QStringLiteral("circle-info"),
    QStringLiteral("triangle-alert"), QStringLiteral("octagon-x"),    QStringLiteral("loader"),
};

// Runs an event loop for a fixed time so that layout, painting and animations go ahead; a plain
// sleep would hold them all up. It waits for the clock and not for a condition, so an animation
// longer than the given time is caught half-way.
void settle(int ms = 450)
{
    QEventLoop loop;
    // Has to be armed before exec(), which returns only once quit() is called.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Makes a widget look hovered by sending it the enter event directly, without moving the real
// cursor. No leave event follows, so the hovered look lasts. The centre comes from the widget's
// present size and place, so call this only once the layout has run.
void hover(QWidget* widget)
{
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(centre, widget->mapTo(widget->window(), centre), widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &enter);
}

// A strip of every icon, in two sizes, so the artwork can be judged.
class IconStrip final : public QWidget {
public:
    using QWidget::QWidget;

    // The height covers both rows: the small icons start at 36 and end at 54, which leaves 8 px
    // below them.
    QSize sizeHint() const override { return {static_cast<int>(ICONS.size()) * 34, 62}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint from the palette in force for this widget, so the
        // same strip serves the light and the dark pictures.
        const QColor ink = style::paletteOf(this).color(style::ColorRole::Foreground);
        for (int i = 0; i < static_cast<int>(ICONS.size()); ++i) {
            // Both sizes are centred in the same 34 px column: 5 + 24 + 5 for the large icon and 8
            // + 18 + 8 for the small one. Change the column width and both insets must change too,
            // as must sizeHint().
            Icon(ICONS[i]).paint(painter, QRectF(i * 34 + 5, 0, 24, 24), ink);
            Icon(ICONS[i]).paint(painter, QRectF(i * 34 + 8, 36, 18, 18), ink);
        }
    }
};

// The label belongs to the parent it is given. Its colour is set as a palette role and not as a
// fixed value, so it follows the palette of the window.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(style::baseFont(12));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Lays out one window of controls, puts some of them in a focused or hovered state, and saves the
// whole window. It then goes on to write <prefix>-focus-<palette>-<ratio>x.png, a strip of single
// controls with keyboard focus. The window lives on the stack and owns the widgets made here with
// new, so they all go when the function returns.
void renderControls(const QString& prefix, const QString& paletteName)
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(640, 420);
    style::applyPalette(&window, paletteName.toStdString());

    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(24);

    column->addWidget(caption(QStringLiteral("Icons (24 and 18 px)"), &window));
    column->addWidget(new IconStrip(&window));

    column->addWidget(caption(QStringLiteral("Sound bar: ghost buttons, switch (off, on, focused), hovered"), &window));
    auto* bar = new QHBoxLayout();
    bar->setSpacing(6);
    auto* reset = new IconButton(QStringLiteral("stopwatch-reset"), QStringLiteral("Reset plan"),
                                 IconButton::Variant::Ghost, &window);
    auto* mute = new IconButton(QStringLiteral("volume"), QStringLiteral("Mute"), IconButton::Variant::Ghost, &window);
    auto* muted =
        new IconButton(QStringLiteral("volume-off"), QStringLiteral("Unmute"), IconButton::Variant::Ghost, &window);
    auto* autoplayOff = new Switch(QStringLiteral("Auto-play next session"), &window);
    auto* autoplayOn = new Switch(QStringLiteral("Auto-play next session"), &window);
    auto* focused = new Switch(QStringLiteral("Focused switch"), &window);
    autoplayOn->setChecked(true);
    focused->setChecked(true);
    auto* mini = new IconButton(QStringLiteral("picture-in-picture"), QStringLiteral("Mini timer"),
                                IconButton::Variant::Ghost, &window);
    // Only the ghost buttons that exist by now are in this loop; the hovered one is made further
    // down and gets the same role there, so change both together.
    for (IconButton* button : {reset, mute, muted, mini})
        button->setIconRole(style::ColorRole::MutedForeground, 0.6);
    // The list type is spelled out because IconButton and Switch pointers have no common type the
    // compiler could deduce. The mini button is left out here, as it goes in after the stretch, at
    // the right-hand end.
    for (QWidget* widget : std::initializer_list<QWidget*>{reset, mute, muted, autoplayOff, autoplayOn, focused})
        bar->addWidget(widget, 0, Qt::AlignVCenter);
    bar->addSpacing(24);
    auto* hovered =
        new IconButton(QStringLiteral("volume"), QStringLiteral("Hovered"), IconButton::Variant::Ghost, &window);
    hovered->setIconRole(style::ColorRole::MutedForeground, 0.6);
    bar->addWidget(hovered);
    bar->addStretch();
    bar->addWidget(mini);
    column->addLayout(bar);

    column->addWidget(caption(QStringLiteral("Timer controls: outline, primary, tooltip, focus ring"), &window));
    auto* controls = new QHBoxLayout();
    controls->setSpacing(16);
    // This stretch and its twin after the buttons share the spare width equally, which centres the
    // row.
    controls->addStretch();
    auto* restart =
        new IconButton(QStringLiteral("rotate-ccw"), QStringLiteral("Restart"), IconButton::Variant::Outline, &window);
    auto* play = new PrimaryButton(QStringLiteral("play"), QStringLiteral("Start"), &window);
    auto* skip =
        new IconButton(QStringLiteral("skip-forward"), QStringLiteral("Skip"), IconButton::Variant::Outline, &window);
    auto* pause = new PrimaryButton(QStringLiteral("pause"), QStringLiteral("Pause"), &window);
    auto* hoveredPlay = new PrimaryButton(QStringLiteral("play"), QStringLiteral("Hovered"), &window);
    auto* withText = new PrimaryButton(QStringLiteral("play"), QStringLiteral("Start"), &window);
    // Built with the same arguments as the play button, so the text is the only difference between
    // the two in the picture.
    withText->setText(QStringLiteral("Start"));
    // Of the three controls given a tooltip, only this one is hovered below, so the main picture
    // shows this tooltip.
    setInstantTooltip(restart, QStringLiteral("Restart"));
    setInstantTooltip(skip, QStringLiteral("Skip"));
    setInstantTooltip(autoplayOff, QStringLiteral("Auto-play next session"));
    for (QWidget* widget : std::initializer_list<QWidget*>{restart, play, skip, pause, hoveredPlay, withText})
        controls->addWidget(widget, 0, Qt::AlignVCenter);
    controls->addStretch();
    column->addLayout(controls);
    column->addStretch();

    window.show();
    window.activateWindow();
    // Focus, hover positions and the tooltip all depend on a window that is shown, active and laid
    // out, so events must run before the next steps.
    settle(100);
    // The Tab reason marks the focus as coming from the keyboard, as a real Tab press would, and
    // not from a mouse click.
    focused->setFocus(Qt::TabFocusReason);
    // Three controls look hovered at the same time, which a real pointer could not do; it works
    // because each gets an enter event and none gets a leave.
    hover(hovered);
    hover(hoveredPlay);
    hover(restart);
    settle();

    const QPixmap picture = window.grab();
    // The ratio goes into the file name so that runs at different scale factors don't overwrite
    // each other: the default palette at factor 2 ends in -default-2x.png.
    const QString ratio = QString::number(picture.devicePixelRatio());
    picture.save(QStringLiteral("%1-%2-%3x.png").arg(prefix, paletteName, ratio));

    // Each control with keyboard focus in turn, side by side and enlarged.
    const QList<QWidget*> focusable = {reset, autoplayOn, restart, play};
    // Four cells of 80 by 60 make 320 by 60 logical pixels, which at a ratio of 2 is a pixmap of
    // 640 by 120. With the ratio set on the pixmap, the painter below can work in logical pixels.
    QPixmap strip(QSize(focusable.size() * 80, 60) * picture.devicePixelRatio());
    strip.setDevicePixelRatio(picture.devicePixelRatio());
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int i = 0; i < static_cast<int>(focusable.size()); ++i) {
        // Moving the focus on also takes it from the control before, so each cell shows its own
        // control as the focused one. The short wait lets the change be painted before the grab.
        focusable[i]->setFocus(Qt::TabFocusReason);
        settle(50);
        // Cuts an 80 by 60 window area with the control's centre in the middle: a centre at (100,
        // 80) gives a cell starting at (60, 50). A wider control is cropped, and close neighbours
        // can show at the edges.
        const QRect around(focusable[i]->mapTo(&window, focusable[i]->rect().center()) - QPoint(40, 30), QSize(80, 60));
        painter.drawPixmap(QPoint(i * 80, 0), window.grab(around));
    }
    // The painter has to let go of the pixmap before its contents are read and scaled.
    painter.end();
    // Scales by 3 in device pixels, so 320 by 60 becomes 960 by 180. The fast transformation
    // repeats whole pixels instead of blending them, which keeps the edges of a focus ring sharp
    // enough to judge.
    strip.toImage()
        .scaled(strip.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(QStringLiteral("%1-focus-%2-%3x.png").arg(prefix, paletteName, ratio));
}

// Saves one picture with two toast areas, each in its own half of the window. Every toast has
// lifetime 0, since all of them must still be there after two full waits.
void renderToasts(const QString& prefix, const QString& paletteName)
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(820, 300);
    style::applyPalette(&window, paletteName.toStdString());

    // Left: the stack at rest. Right: a second window-half opened out under the pointer.
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    // With no margins or spacing, the two equal widgets split the 820 px into halves of 410 px, so
    // each area has a bottom right corner of its own.
    row->setSpacing(0);
    auto* left = new QWidget(&window);
    auto* right = new QWidget(&window);
    row->addWidget(left);
    row->addWidget(right);
    window.show();
    // Lets the layout give both halves their size before an area is placed in them.
    settle(50);

    auto* stacked = new ToastArea(left);
    stacked->show(QStringLiteral("Sessions updated"), ToastKind::Plain, 0);
    stacked->show(QStringLiteral("Saved preset"), ToastKind::Success, 0);
    // Shown last, so it is at the front of the stack. Toasts behind the front one hide their
    // content, so the action button would not be seen on an earlier toast. The callback is empty
    // because nothing presses it.
    stacked->show(QStringLiteral("Update available"), ToastKind::Info, 0,
                  ToastAction{QStringLiteral("Update now"), [] {}});

    auto* opened = new ToastArea(right);
    opened->show(QStringLiteral("Could not save the settings"), ToastKind::Error, 0);
    opened->show(QStringLiteral("Low disk space"), ToastKind::Warning, 0);
    opened->show(QStringLiteral("Downloading the update…"), ToastKind::Loading, 0);
    settle();
    // The stack must be at rest before the pointer enters, and the second wait lets it finish
    // opening out.
    hover(opened);
    settle();

    const QPixmap picture = window.grab();
    const QString ratio = QString::number(picture.devicePixelRatio());
    picture.save(QStringLiteral("%1-toasts-%2-%3x.png").arg(prefix, paletteName, ratio));
}

}  // namespace

// The platform variable is set before QApplication is built, because Qt picks its platform plugin
// there. The last argument of 0 keeps a value that is already set, so the gallery can still be run
// on a real display.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    budtick::style::registerFonts();
    QCursor::setPos(0, 0);  // away from the toasts, which open out under the pointer
    // The prefix is the start of a path, not a folder: out/kit gives out/kit-default-1x.png. The
    // folder has to exist already, as saving a picture does not create it.
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/kit");
    for (const QString& palette : {QStringLiteral("default"), QStringLiteral("default-dark")}) {
        renderControls(prefix, palette);
        renderToasts(prefix, palette);
    }
    return 0;
}
