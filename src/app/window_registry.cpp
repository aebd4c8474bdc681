/*
 * Keeps the windows by label and tells which still count as open. Once markClosing() has flagged
 * an entry, find() and labels() pass over it, while labelOf() still names it so that its late
 * events can be attributed.
 */
#include "window_registry.h"

#include <QEvent>
#include <QMetaObject>

#include "core/model.h"

namespace budtick::app {

// Adding a label again replaces its entry and clears the closing flag, so a reopened window is
// found.
void WindowRegistry::add(const std::string& label, QWidget* window) { m_windows[label] = Entry{window, false}; }

void WindowRegistry::markClosing(const QWidget* window)
{
    for (auto& [label, entry] : m_windows) {
        if (entry.window && entry.window.data() == window)
            entry.closing = true;
    }
}

QWidget* WindowRegistry::find(std::string_view label) const
{
    const auto it = m_windows.find(label);
    return it == m_windows.end() || it->second.closing ? nullptr : it->second.window.data();
}

// Returns an empty string for an unregistered window or null.
std::string WindowRegistry::labelOf(const QObject* window) const
{
    for (const auto& [label, entry] : m_windows) {
        if (entry.window && entry.window.data() == window)
            return label;
    }
    return {};
}

std::vector<std::string> WindowRegistry::labels() const
{
    std::vector<std::string> result;
    for (const auto& [label, entry] : m_windows) {
        if (entry.window && !entry.closing)
            result.push_back(label);
    }
    return result;
}

void closeMiniTimerWithMain(const WindowRegistry& windows, std::string_view label, const QEvent& event)
{
    if (event.type() != QEvent::Close || label != core::MAIN_WINDOW_LABEL)
        return;
    QWidget* mini = windows.find(core::WINDOW_LABELS.MINI_TIMER);
    // Null also when the mini timer is already closing, so it gets no second request.
    if (!mini)
        return;
    // Posted, so the mini timer gets its own close request after this hook returns. Whatever
    // happens to that request does not hold back the main window.
    QMetaObject::invokeMethod(
        mini, [mini] { mini->close(); }, Qt::QueuedConnection);
}

}  // namespace budtick::app
