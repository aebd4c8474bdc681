/*
 * The window starts fully transparent, and its first show registers two listeners, one for the
 * theme and one for the timer. Each update is applied on arrival and then revealWhenReady checks
 * whether both kinds have come; once they have, the spinner gives way to the face and the window
 * turns opaque. Later updates go on changing the palette and the face. The strip's buttons act
 * through commands sent under this window's label, and placeBody positions all children by hand,
 * as there is no layout.
 */
#include "mini_timer_window.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWindow>

#include "core/log.h"
#include "core/usage_events.h"
#include "face/timer_display.h"
#include "kit/icon.h"
#include "log_category.h"
#include "style/palette.h"
#include "sync/mini_timer_control.h"

namespace budtick::mini_timer {
namespace {

const std::string MINI_TIMER_LABEL{core::WINDOW_LABELS.MINI_TIMER};

// The strip along the top: --primary, and a handle that moves the frameless window.
class TitleStrip final : public QWidget {
public:
    explicit TitleStrip(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("titleStrip"));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), style::paletteOf(this).color(style::ColorRole::Primary));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The window system moves the window (X11 and Wayland alike); without one that can, the
        // window follows the pointer itself.
        QWindow* handle = window()->windowHandle();
        // (-1, -1) means no drag is handled here. Otherwise m_grab is the pointer's offset within
        // the window: pressing at (110, 205) with the window at (100, 200) stores (10, 5), and
        // moving to (130, 225) puts the window at (120, 220).
        m_grab =
            handle && handle->startSystemMove() ? QPoint(-1, -1) : event->globalPosition().toPoint() - window()->pos();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if ((event->buttons() & Qt::LeftButton) && m_grab != QPoint(-1, -1))
            window()->move(event->globalPosition().toPoint() - m_grab);
    }
    void mouseReleaseEvent(QMouseEvent* /*event*/) override { m_grab = QPoint(-1, -1); }

private:
    QPoint m_grab{-1, -1};
};

// The loader icon, turning once a second.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent)
        : QWidget(parent)
        , m_turn(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("spinner"));
        setFixedSize(MiniTimerWindow::SPINNER_SIZE, MiniTimerWindow::SPINNER_SIZE);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(360.0);
        m_turn->setDuration(1000);
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_angle = value.toReal();
            update();
        });
    }

protected:
    // The endless animation runs only while the spinner is shown, so hiding it at the reveal also
    // ends the repaints.
    void showEvent(QShowEvent* /*event*/) override { m_turn->start(); }
    void hideEvent(QHideEvent* /*event*/) override { m_turn->stop(); }
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the origin at the centre, the rotation turns the icon in place rather than about
        // the widget's corner.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_angle);
        const qreal side = MiniTimerWindow::SPINNER_SIZE;
        kit::Icon(QStringLiteral("loader"))
            .paint(painter, QRectF(-side / 2, -side / 2, side, side),
                   style::paletteOf(this).color(style::ColorRole::Foreground));
    }

private:
    QVariantAnimation* m_turn;
    qreal m_angle = 0;
};

}  // namespace

StripButton::StripButton(const QString& iconName, const QString& label, bool destructive, QWidget* parent)
    : base(parent)
    , m_icon(iconName)
    , m_destructive(destructive)
{
    setLabel(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// 16 + 2 * 8 gives a button 32 wide and 26 high.
QSize StripButton::sizeHint() const { return {ICON_SIZE + 2 * PADDING, HEIGHT}; }

void StripButton::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    preparePainter(painter);
    // The fill takes its strength from the hover progress, and at 0 the strip's own colour shows
    // through.
    if (m_destructive && hoverProgress() > 0)
        painter.fillRect(rect(), palette.color(style::ColorRole::Destructive, hoverProgress()));
    kit::Icon(m_icon).paint(painter,
                            QRectF((width() - ICON_SIZE) / 2.0, (height() - ICON_SIZE) / 2.0, ICON_SIZE, ICON_SIZE),
                            palette.color(style::ColorRole::PrimaryForeground));
}

// Members are initialised in the order the class declares them, so m_strip has to stay declared
// before the two buttons that take it as their parent.
MiniTimerWindow::MiniTimerWindow(core::Commands& commands, face::AnimationPlayerFactory playerFactory, QWidget* parent)
    : QWidget(parent)
    , m_commands(commands)
    , m_strip(new TitleStrip(this))
    , m_back(new StripButton(QStringLiteral("undo-2"), QStringLiteral("Back to main window"), false, m_strip))
    , m_close(new StripButton(QStringLiteral("x"), QStringLiteral("Close"), true, m_strip))
    , m_spinner(new Spinner(this))
    , m_face(new face::TimerDisplay(std::move(playerFactory), this))
{
    setObjectName(QString::fromStdString(MINI_TIMER_LABEL));
    setWindowTitle(QStringLiteral("Mini Timer"));
    m_back->setObjectName(QStringLiteral("back"));
    m_close->setObjectName(QStringLiteral("close"));
    m_face->hide();
    // Nothing shows until the main window's theme and time are in: not the default light palette
    // nor the empty plan's text for a moment (a flash in a dark theme).
    setWindowOpacity(0);
    connect(m_back, &QAbstractButton::clicked, this, [this] { backToMain(); });
    connect(m_close, &QAbstractButton::clicked, this,
            [this] { (void)m_commands.invoke(MINI_TIMER_LABEL, "window:close"); });
    showCopy();
}

MiniTimerWindow::~MiniTimerWindow()
{
    // The callbacks capture this window, so both must be stopped before its members go.
    stopListening(m_commands, m_themeListener);
    stopListening(m_commands, m_timerListener);
}

void MiniTimerWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the window again must not register the listeners a second time.
    if (!m_setUp) {
        m_setUp = true;
        setUp();
    }
}

void MiniTimerWindow::setUp()
{
    m_loading = true;
    m_themeListener = sync::themeUpdateListener(m_commands, MINI_TIMER_LABEL, [this](const std::string& palette) {
        style::applyPalette(this, palette);
        m_themeIn = true;
        revealWhenReady();
    });
    // The callback ignores the fields it is given and draws from m_copy, the same state handed to
    // the listener.
    m_timerListener = sync::timerEventListener(m_commands, MINI_TIMER_LABEL, m_copy, [this](const core::TimerFields&) {
        showCopy();
        m_timeIn = true;
        revealWhenReady();
    });
    // One failed listener is enough to stop waiting for both, since the reveal needs both flags.
    if (!m_themeListener.id || !m_timerListener.id) {
        core::log::error(LOG, "Failed to initialize listeners: the window may not listen to the main window's updates");
        // Without them nothing would ever come: the window shows what it has.
        m_themeIn = m_timeIn = true;
    }
    // After a failure no callback may ever come, so the check has to be made here too.
    revealWhenReady();
    placeBody();
}

void MiniTimerWindow::revealWhenReady()
{
    // m_loading turns false at the reveal, so every later theme or time update returns here.
    if (!m_loading || !m_themeIn || !m_timeIn)
        return;
    m_loading = false;
    m_spinner->hide();
    m_face->show();
    setWindowOpacity(1);
}

void MiniTimerWindow::showCopy() { m_face->setState(m_copy); }

void MiniTimerWindow::backToMain()
{
    const std::string main(core::MAIN_WINDOW_LABEL);
    // Restore and focus are sent only when the main window is open; this window asks to be closed
    // in either case.
    if (sync::isWindowOpen(m_commands, MINI_TIMER_LABEL, main)) {
        (void)m_commands.invoke(MINI_TIMER_LABEL, "window:restore", core::Json{{"label", main}});
        (void)m_commands.invoke(MINI_TIMER_LABEL, "window:focus", core::Json{{"label", main}});
    }
    (void)m_commands.invoke(MINI_TIMER_LABEL, "window:close");
}

void MiniTimerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBody();
}

void MiniTimerWindow::placeBody()
{
    m_strip->setGeometry(0, 0, width(), StripButton::HEIGHT);
    m_back->move(0, 0);
    // The place comes from sizeHint() because the button is not resized until below; width() could
    // still be an old value here.
    m_close->move(width() - m_close->sizeHint().width(), 0);
    m_back->resize(m_back->sizeHint());
    m_close->resize(m_close->sizeHint());

    const QRect body = rect().adjusted(BODY_PADDING, StripButton::HEIGHT + BODY_PADDING, -BODY_PADDING, -BODY_PADDING);
    m_spinner->move(body.center() - QPoint(SPINNER_SIZE / 2, SPINNER_SIZE / 2));
    // The face takes the body's whole width and is as tall as it is wide, centred in the height
    // that it fits in.
    const int side = std::max(0, body.width());
    // A window of 200 by 250 leaves a body 184 wide and 208 high from y 34, so the face is 184
    // square with its top at 46. When the body is lower than it is wide, the max keeps the face's
    // top at the body's top instead of sliding up under the strip.
    const int top = body.top() + std::max(0, (body.height() - side) / 2);
    m_face->setGeometry(body.left(), top, side, side);
}

void MiniTimerWindow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), style::paletteOf(this).color(style::ColorRole::Background));
}

}  // namespace budtick::mini_timer
