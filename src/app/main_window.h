#pragma once

#include <memory>

#include <QWidget>

#include "core/model.h"

namespace budtick::core {
class AlarmOutput;
class KeyValueStore;
class TickSource;
class UsageEvents;
class WallClock;
struct Stores;
}  // namespace budtick::core

namespace budtick::style {
class ThemeProvider;
}

namespace budtick::views {
class MainFrame;
class Router;
}  // namespace budtick::views

namespace budtick::app {

class Shell;

// The main window: it owns the program's state (the stores and the theme, loaded from the
// persisted entries before anything is shown) and hosts the main views.
class MainWindow final : public QWidget {
    Q_OBJECT

public:
    MainWindow(Shell& shell, const core::PlantAnimationsMap& plants, QWidget* parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] core::Stores& stores() { return *m_stores; }
    [[nodiscard]] style::ThemeProvider& theme() { return *m_theme; }
    [[nodiscard]] views::Router& router() { return *m_router; }
    [[nodiscard]] views::MainFrame& frame() { return *m_frame; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<core::KeyValueStore> m_storage;
    std::unique_ptr<core::UsageEvents> m_usageEvents;
    std::unique_ptr<core::WallClock> m_clock;
    std::unique_ptr<core::TickSource> m_ticks;
    std::unique_ptr<core::AlarmOutput> m_alarmOutput;
    std::unique_ptr<core::Stores> m_stores;
    std::unique_ptr<style::ThemeProvider> m_theme;
    std::unique_ptr<views::Router> m_router;
    views::MainFrame* m_frame = nullptr;
    bool m_shown = false;
};

}  // namespace budtick::app
