#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

class QEvent;

namespace budtick::app {

// The open top-level windows by label. A destroyed window drops out by itself. A window asked to
// close is no longer open: it is neither found nor listed, and its label may take a new window
// at once.
class WindowRegistry {
public:
    void add(const std::string& label, QWidget* window);
    void markClosing(const QWidget* window);
    [[nodiscard]] QWidget* find(std::string_view label) const;
    // Also while it closes.
    [[nodiscard]] std::string labelOf(const QObject* window) const;
    [[nodiscard]] std::vector<std::string> labels() const;

private:
    struct Entry {
        QPointer<QWidget> window;
        bool closing = false;
    };
    std::map<std::string, Entry, std::less<>> m_windows;
};

// The shell's window-event hook: when the window labelled exactly "main" is asked to close,
// the mini timer is asked to close too, posted to the event loop; every other event is ignored.
void closeMiniTimerWithMain(const WindowRegistry& windows, std::string_view label, const QEvent& event);

}  // namespace budtick::app
