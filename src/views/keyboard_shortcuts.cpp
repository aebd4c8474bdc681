#include "keyboard_shortcuts.h"

#include <QShortcut>
#include <QWidget>

#include "core/stores.h"
#include "core/timer_controls.h"
#include "sync/mini_timer_control.h"

namespace budtick::views {

const std::vector<KeyboardShortcuts::Binding>& KeyboardShortcuts::bindings()
{
    static const std::vector<Binding> all{
        {Action::Restart, QKeySequence(Qt::Key_R)},
        {Action::Skip, QKeySequence(Qt::Key_S)},
        {Action::Mute, QKeySequence(Qt::Key_M)},
        {Action::Settings, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {Action::MiniTimer, QKeySequence(Qt::CTRL | Qt::Key_M)},
        {Action::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    return all;
}

// The names are built once, in the order of bindings(), so the same index serves both lists. An
// action without a binding gives an empty string.
QString KeyboardShortcuts::text(Action action)
{
    // Asked on every refresh of the timer page, once a second while a session runs.
    static const std::vector<QString> texts = [] {
        std::vector<QString> all;
        for (const Binding& binding : bindings())
            all.push_back(binding.keys.toString(QKeySequence::NativeText));
        return all;
    }();
    const std::vector<Binding>& all = bindings();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].action == action)
            return texts[i];
    }
    return {};
}

QString KeyboardShortcuts::hint(const core::SettingsStore& settings, Action action)
{
    return settings.keyboardShortcuts() ? text(action) : QString();
}

// The context is kept by reference and must outlive this object.
KeyboardShortcuts::KeyboardShortcuts(const ViewContext& context, QWidget* window)
    : QObject(window)
    , m_context(context)
    , m_window(window)
{
    for (const Binding& binding : bindings()) {
        auto* shortcut = new QShortcut(binding.keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        // The shortcut belongs to the window, but the connection is bound to this object and ends
        // with it.
        connect(shortcut, &QShortcut::activated, this, [this, action = binding.action] { run(action); });
        m_shortcuts.push_back(shortcut);
    }
    m_settingsChanged = m_context.stores.settings.changed.connect([this] { refresh(); });
    refresh();
}

KeyboardShortcuts::~KeyboardShortcuts() = default;

bool KeyboardShortcuts::isOn() const { return m_context.stores.settings.keyboardShortcuts(); }

void KeyboardShortcuts::refresh()
{
    const bool on = isOn();
    // The shortcuts are disabled and not deleted, so turning them back on needs no new objects or
    // connections.
    for (QShortcut* shortcut : m_shortcuts)
        shortcut->setEnabled(on);
}

void KeyboardShortcuts::run(Action action)
{
    core::Stores& stores = m_context.stores;
    // Restart and skip act on the session the timer page shows, as its buttons do: with none, they
    // are not there to press.
    switch (action) {
    case Action::Restart:
        core::controls::restart(stores);
        return;
    case Action::Skip:
        core::controls::skip(stores);
        return;
    case Action::Mute:
        stores.settings.setMuted();
        return;
    case Action::Settings:
        if (m_context.navigate)
            m_context.navigate("/settings");
        return;
    case Action::MiniTimer:
        sync::toggleMiniTimer(m_context.commands, m_context.windowLabel, m_context.usageEvents);
        return;
    case Action::Quit:
        m_window->window()->close();
        return;
    }
}

}  // namespace budtick::views
