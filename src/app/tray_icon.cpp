#include "tray_icon.h"

#include <algorithm>

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app_icon.h"
#include "core/stores.h"
#include "core/timer_controls.h"
#include "core/timer_report.h"
#include "main_window.h"

namespace budtick::app {
namespace {

// The badge in the icon's lower right corner: warm for focus, cool for a break, green with a tick
// for a finished plan.
QColor badgeColour(TrayIcon::State state)
{
    switch (state) {
    case TrayIcon::State::Focus:
        return QColor(0xe5, 0x73, 0x2f);
    case TrayIcon::State::Break:
        return QColor(0x3b, 0x8e, 0xd6);
    case TrayIcon::State::Finished:
        return QColor(0x2e, 0xaa, 0x62);
    case TrayIcon::State::Idle:
        break;
    }
    return {};
}

// A picture that failed to load is returned as it is, since a painter cannot work on a null
// pixmap. At size 32 the badge is 14.72 wide and starts at 17.28 from the left and top, so it ends
// flush with the corner.
QPixmap withBadge(int size, TrayIcon::State state)
{
    QPixmap picture = QPixmap::fromImage(readPng(QStringLiteral(":/icons/app-icon-%1.png").arg(size)));
    if (state == TrayIcon::State::Idle || picture.isNull())
        return picture;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal diameter = size * 0.46;
    const QRectF badge(size - diameter, size - diameter, diameter, diameter);
    painter.setPen(QPen(Qt::white, std::max(1.0, size / 16.0)));
    painter.setBrush(badgeColour(state));
    // The pen is centred on the outline, so half its width falls outside. At size 16 the ring is 1
    // wide, and the half-pixel inset keeps it within the picture.
    painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
    if (state == TrayIcon::State::Finished) {
        QPainterPath tick;
        tick.moveTo(badge.left() + diameter * 0.28, badge.top() + diameter * 0.52);
        tick.lineTo(badge.left() + diameter * 0.44, badge.top() + diameter * 0.68);
        tick.lineTo(badge.left() + diameter * 0.74, badge.top() + diameter * 0.36);
        // The tick's width has a floor: size 16 would give 1.33 and gets 1.5, while size 48 gets
        // 4. The brush is cleared because drawPath() also fills an open path.
        painter.setPen(QPen(Qt::white, std::max(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    return picture;
}

}  // namespace

// Without an active session, an empty list means there is nothing to do and a filled one that the
// plan is done. A paused timer counts as Idle, so it carries no badge.
TrayIcon::State TrayIcon::stateOf(const core::Stores& stores)
{
    if (!stores.sessions.activeSessionIndex())
        return stores.sessions.sessions()->empty() ? State::Idle : State::Finished;
    if (stores.timer.status() != core::TimerStatus::Running)
        return State::Idle;
    return core::isFocus(stores.timer.type()) ? State::Focus : State::Break;
}

QString TrayIcon::toolTipOf(const core::Stores& stores)
{
    return QString::fromStdString(core::statusLine(core::reportOf(stores)));
}

TrayIcon::TrayIcon(core::Stores& stores, MainWindow& mainWindow, QObject* parent)
    : QObject(parent)
    , m_stores(stores)
    , m_window(mainWindow)
{
    // Where no tray takes it there is no icon, and nothing follows the timer.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_menu = std::make_unique<QMenu>();
    m_icon = new QSystemTrayIcon(this);
    // Decided by the status at the moment of the click, as the main button does.
    m_playPause = m_menu->addAction(QStringLiteral("Start"), this, [this] { core::controls::toggle(m_stores); });
    m_skip = m_menu->addAction(QStringLiteral("Skip"), this, [this] { core::controls::skip(m_stores); });
    m_restart = m_menu->addAction(QStringLiteral("Restart"), this, [this] { core::controls::restart(m_stores); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Show Budtick"), this, [this] { m_window.bringToFront(); });
    m_menu->addAction(QStringLiteral("Mini timer"), this, [this] { m_window.toggleMiniTimer(); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit"), this, [this] { m_window.close(); });
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_window.bringToFront();
    });
    for (core::Signal<>* changed : {&stores.timer.changed, &stores.sessions.changed, &stores.settings.changed})
        m_connections.push_back(changed->connect([this] { refresh(); }));
    refresh();
}

// Left to QObject's own child clean-up, the icon would outlive m_menu, since members are destroyed
// before the base class. Deleting null is harmless where there was no tray.
TrayIcon::~TrayIcon()
{
    // The icon goes before the menu it shows.
    delete m_icon;
}

const QIcon& TrayIcon::iconFor(State state)
{
    // The state's value is the index, so m_icons needs a slot for each State. An icon for which no
    // picture loaded stays null and is tried again on the next call.
    QIcon& icon = m_icons[static_cast<std::size_t>(state)];
    if (icon.isNull()) {
        for (const int size : {16, 24, 32, 48, 64})
            icon.addPixmap(withBadge(size, state));
    }
    return icon;
}

void TrayIcon::refresh()
{
    // The user may keep the tray free of it.
    if (!m_stores.settings.trayIcon()) {
        if (m_icon->isVisible())
            m_icon->hide();
        return;
    }
    const State state = stateOf(m_stores);
    // m_shownState starts empty, so the first pass sets a picture whatever the state is.
    if (state != m_shownState) {
        m_icon->setIcon(iconFor(state));
        m_shownState = state;
    }
    // Every second while a session runs; only the text goes to the tray.
    const QString toolTip = toolTipOf(m_stores);
    if (toolTip != m_icon->toolTip())
        m_icon->setToolTip(toolTip);
    const bool session = m_stores.sessions.activeSessionIndex().has_value();
    const QString action =
        m_stores.timer.status() == core::TimerStatus::Running ? QStringLiteral("Pause") : QStringLiteral("Start");
    if (m_playPause->text() != action)
        m_playPause->setText(action);
    for (QAction* needsSession : {m_playPause, m_skip, m_restart})
        needsSession->setEnabled(session);
    // Shown last, so the icon never appears without its picture and tooltip.
    if (!m_icon->isVisible())
        m_icon->show();
}

}  // namespace budtick::app
