#pragma once

#include <vector>

#include <QKeySequence>
#include <QObject>

#include "core/signal.h"
#include "view_context.h"

class QShortcut;
class QWidget;

namespace budtick::core {
class SettingsStore;
}

namespace budtick::views {

// The main window's keyboard shortcuts, on while the user keeps them on (the settings' "Keyboard
// shortcuts"). Space starts and pauses through the main button, which has the focus on the timer
// page. A text field keeps the plain letters it is typing.
class KeyboardShortcuts final : public QObject {
    Q_OBJECT

public:
    enum class Action { Restart, Skip, Mute, Settings, MiniTimer, Quit };
    struct Binding {
        Action action;
        QKeySequence keys;
    };
    [[nodiscard]] static const std::vector<Binding>& bindings();
    // The keys of `action` as the desktop writes them ("R", "Ctrl+,"), for tooltips and screen
    // readers.
    [[nodiscard]] static QString text(Action action);
    // The same, while the user keeps the shortcuts on; empty otherwise.
    [[nodiscard]] static QString hint(const core::SettingsStore& settings, Action action);

    // Shortcuts for `window`, acting through `context`.
    KeyboardShortcuts(const ViewContext& context, QWidget* window);
    ~KeyboardShortcuts() override;

    [[nodiscard]] bool isOn() const;

private:
    void run(Action action);
    void refresh();

    const ViewContext& m_context;
    QWidget* m_window;
    std::vector<QShortcut*> m_shortcuts;
    core::Signal<>::ScopedConnection m_settingsChanged;
};

}  // namespace budtick::views
