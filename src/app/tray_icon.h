#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QIcon>
#include <QObject>
#include <QString>

#include "core/signal.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace budtick::core {
struct Stores;
}

namespace budtick::app {

class MainWindow;

// The program in the desktop's tray: a StatusNotifierItem where a host has registered, the older
// XEmbed tray icon otherwise, nothing where there is neither. The icon tells whether a focus
// session runs, a break runs, nothing runs, or the plan is done; the tooltip tells the time left;
// the menu runs the timer and the windows. Only the main window has one.
class TrayIcon final : public QObject {
    Q_OBJECT

public:
    enum class State { Idle, Focus, Break, Finished };

    TrayIcon(core::Stores& stores, MainWindow& mainWindow, QObject* parent = nullptr);
    ~TrayIcon() override;

    [[nodiscard]] static State stateOf(const core::Stores& stores);
    // "Focus 24:59", "Break 4:00 (paused)", "Plan complete", "No plan".
    [[nodiscard]] static QString toolTipOf(const core::Stores& stores);

private:
    void refresh();
    [[nodiscard]] const QIcon& iconFor(State state);

    core::Stores& m_stores;
    MainWindow& m_window;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_icon = nullptr;  // null where the desktop has no tray
    QAction* m_playPause = nullptr;
    QAction* m_skip = nullptr;
    QAction* m_restart = nullptr;
    std::array<QIcon, 4> m_icons;  // by State, drawn when first shown
    std::optional<State> m_shownState;
    std::vector<core::Signal<>::ScopedConnection> m_connections;
};

}  // namespace budtick::app
