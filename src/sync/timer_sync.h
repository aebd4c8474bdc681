#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "core/commands.h"
#include "core/signal.h"
#include "core/timer_mirror.h"
#include "listeners.h"

namespace budtick::core {
struct Stores;
}

namespace budtick::style {
class ThemeProvider;
}

namespace budtick::sync {

// The main window's publisher of the timer: after every completed store operation it sends one
// "timer:update" with the seven values to every open window (itself included), and it answers
// each "timer:request" with the latest state. Store changes are gathered until the end of the
// event-loop turn, so a skip goes out as one update with its end state.
class TimerSync final : public QObject {
    Q_OBJECT

public:
    TimerSync(core::Stores& stores, core::Commands& commands, std::string windowLabel, QObject* parent = nullptr);
    ~TimerSync() override;

    // Publishes the state once and starts answering requests (after the window's first drawing).
    void start();

    [[nodiscard]] const std::optional<core::TimerState>& latest() const { return m_latest; }

private:
    void schedulePublish();
    void publish();
    void sendTo(const std::string& target);
    void send(core::Json& message, const std::string& target);

    core::Stores& m_stores;
    core::Commands& m_commands;
    std::string m_label;
    std::optional<core::TimerState> m_latest;
    // The "event:emit-to" arguments of the last update, kept from one send to the next so that a
    // tick rewrites a few fields instead of copying the plant's document or writing the plan:
    // the whole update, and the same without the plan, which goes to the open windows while the
    // plan stays the one they were last sent (their copies keep a plan an update leaves out).
    core::Json m_message;
    core::Json m_withoutPlan;
    ListenerHandle m_listener;
    bool m_started = false;
    QTimer m_publishing;  // at the end of the turn that changed a store: a zero timer, without a wake-up
    std::vector<core::Signal<>::ScopedConnection> m_connections;
};

// The theme's publisher: "theme:update" {theme: the palette name} to every open window after
// the start and after every change of the palette, and to each window that sends "theme:request".
class ThemeSync final : public QObject {
    Q_OBJECT

public:
    ThemeSync(style::ThemeProvider& theme, core::Commands& commands, std::string windowLabel,
              QObject* parent = nullptr);
    ~ThemeSync() override;

    void start();

private:
    void publish();
    void sendTo(const std::string& target) const;

    style::ThemeProvider& m_theme;
    core::Commands& m_commands;
    std::string m_label;
    ListenerHandle m_listener;
    core::Signal<const std::string&>::ScopedConnection m_connection;
};

// The labels of the open windows, as the calling window sees them; none when listing fails.
[[nodiscard]] std::vector<std::string> openWindows(core::Commands& commands, const std::string& label);
// The "windowLabel" of a request's payload text; none for a payload that names no window.
[[nodiscard]] std::optional<std::string> requestingWindow(const std::string& payloadText);

}  // namespace budtick::sync
