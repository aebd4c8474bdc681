#include "main_window.h"

#include <QVBoxLayout>

#include "app_services.h"
#include "core/usage_events.h"
#include "face/lottie_animation_player.h"
#include "platform/first_frame.h"
#include "platform/window_hints.h"
#include "session_notifications.h"
#include "shell.h"
#include "style/palette.h"
#include "style/theme.h"
#include "sync/mini_timer_control.h"
#include "sync/timer_sync.h"
#include "tray_icon.h"
#include "views/main_frame.h"
#include "views/router.h"
#include "views/side_nav.h"

namespace budtick::app {
namespace {

// Where a page view happened, as an analytics service reads it from a web page's address.
core::Json pageProperties(const std::string& path)
{
    return core::Json{{"$current_url", "app://budtick" + path}, {"$pathname", path}};
}

}  // namespace

MainWindow::MainWindow(Shell& shell, AppServices& services, QWidget* parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_services(services)
    , m_router(std::make_unique<views::Router>("/"))
    , m_timerSync(new sync::TimerSync(services.stores(), shell, std::string(core::MAIN_WINDOW_LABEL), this))
    , m_themeSync(new sync::ThemeSync(services.theme(), shell, std::string(core::MAIN_WINDOW_LABEL), this))
    , m_notifications(new SessionNotifications(services.stores(), std::nullopt, this))
{
    setObjectName("main");
    style::ThemeProvider& theme = services.theme();
    // The palette is in place before the first paint; the theme entries are written after the
    // first display.
    style::applyPalette(this, theme.paletteName());
    m_paletteConnection =
        theme.paletteChanged.connect([this](const std::string& name) { style::applyPalette(this, name); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    views::ViewContext context{services.stores(),
                               theme,
                               face::lottiePlayerFactory(services.clock()),
                               shell,
                               std::string(core::MAIN_WINDOW_LABEL),
                               services.usageEvents(),
                               nullptr,
                               {},
                               nullptr,
                               services.history()};
    // A start shows the plant from the picture the last run kept, before its animation is loaded.
    context.facePlayerFactory = face::lottiePlayerFactory(services.clock(), &services.keptPicture());
    m_frame = new views::MainFrame(context, *m_router, this);
    layout->addWidget(m_frame);

    // A page view when the views load and on each route change; a page leave when they go.
    services.usageEvents().capture("$pageview", pageProperties(m_router->path()));
    QObject::connect(m_router.get(), &views::Router::pathChanged, this, [this](const std::string& path) {
        m_services.usageEvents().capture("$pageview", pageProperties(path));
    });
}

MainWindow::~MainWindow() { m_services.usageEvents().capture("$pageleave", pageProperties(m_router->path())); }

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        m_services.theme().start();
        m_themeSync->start();
        m_timerSync->start();
        // The tick, its save and the tray go on while the window is covered; its paints wait.
        new platform::PaintsHeldWhileCovered(*this);
        // Asking whether a tray is there waits on the session bus and the X server: after the
        // first frame.
        platform::whenFirstFramePainted(this, [this] {
            // The window's child, which it keeps to its end.
            new TrayIcon(m_services.stores(), *this, this);
        });
    }
}

void MainWindow::bringToFront()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::toggleMiniTimer()
{
    sync::toggleMiniTimer(m_shell, std::string(core::MAIN_WINDOW_LABEL), m_services.usageEvents());
}

}  // namespace budtick::app
