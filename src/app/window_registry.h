#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

class QEvent;

namespace budtick::app {

// The open top-level windows by label. A destroyed window drops out by itself.
class WindowRegistry {
public:
    void add(const std::string& label, QWidget* window);
    [[nodiscard]] QWidget* find(std::string_view label) const;
    [[nodiscard]] std::string labelOf(const QObject* window) const;
    [[nodiscard]] std::vector<std::string> labels() const;

private:
    std::map<std::string, QPointer<QWidget>, std::less<>> m_windows;
};

// The shell's window-event hook: when the window labelled exactly "main" is asked to close,
// the mini timer is asked to close too, posted to the event loop; every other event is ignored.
void closeMiniTimerWithMain(const WindowRegistry& windows, std::string_view label, const QEvent& event);

}  // namespace budtick::app
