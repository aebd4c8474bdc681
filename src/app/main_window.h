#pragma once

#include <memory>

#include <QWidget>

#include "core/signal.h"

namespace budtick::sync {
class ThemeSync;
class TimerSync;
}  // namespace budtick::sync

namespace budtick::views {
class MainFrame;
class Router;
}  // namespace budtick::views

namespace budtick::app {

class AppServices;
class SessionNotifications;
class Shell;

// The main window: it hosts the main views over the program's state, which the services hold
// and which outlives the window.
class MainWindow final : public QWidget {
    Q_OBJECT

public:
    MainWindow(Shell& shell, AppServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] views::Router& router() { return *m_router; }

    // Shows the window, restored when minimised, raised and active.
    void bringToFront();
    // Opens the mini window, or closes it when it is open, as the timer page's button does.
    void toggleMiniTimer();
    [[nodiscard]] sync::TimerSync& timerSync() { return *m_timerSync; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Shell& m_shell;
    AppServices& m_services;
    std::unique_ptr<views::Router> m_router;  // before the frame, which follows it
    core::Signal<const std::string&>::ScopedConnection m_paletteConnection;
    views::MainFrame* m_frame = nullptr;
    // The publishers of the timer and the theme to the other windows, from the first display on.
    sync::TimerSync* m_timerSync;
    sync::ThemeSync* m_themeSync;
    SessionNotifications* m_notifications;  // only the main window tells the desktop
    bool m_shown = false;
};

}  // namespace budtick::app
