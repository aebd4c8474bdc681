#pragma once

#include <vector>

#include <QWidget>

#include "core/signal.h"

namespace budtick::core {
class SettingsStore;
}

namespace budtick::kit {
class Switch;
}

namespace budtick::views {

// The desktop's additions, each a switch with its label: notifications at the end of a session,
// the main window's keyboard shortcuts, the tray icon, and sending anonymous usage statistics. A switch flips its
// setting in the store; the store decides what it shows.
class DesktopOptions final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    static constexpr int ROW_GAP = 16;
    static constexpr int LABEL_GAP = 8;

    explicit DesktopOptions(core::SettingsStore& settings, QWidget* parent = nullptr);
    ~DesktopOptions() override;

    [[nodiscard]] kit::Switch* notificationsSwitch() const { return m_switches[0]; }
    [[nodiscard]] kit::Switch* shortcutsSwitch() const { return m_switches[1]; }
    [[nodiscard]] kit::Switch* traySwitch() const { return m_switches[2]; }
    [[nodiscard]] kit::Switch* usageStatisticsSwitch() const { return m_switches[3]; }
    void refresh();

private:
    core::SettingsStore& m_settings;
    std::vector<kit::Switch*> m_switches;
    core::Signal<>::ScopedConnection m_settingsChanged;
};

}  // namespace budtick::views
