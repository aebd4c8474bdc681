#pragma once

#include <QTimer>
#include <QWidget>

#include "core/signal.h"
#include "view_context.h"

namespace budtick::face {
class TimerDisplay;
}

namespace budtick::kit {
class IconButton;
class PrimaryButton;
class Switch;
class TextButton;
}  // namespace budtick::kit

namespace budtick::views {

class ProgressDots;

// The plan-reset, mute and auto-play controls above the face, and the mini-timer button at the
// right end.
class SoundBar final : public QWidget {
    Q_OBJECT

public:
    explicit SoundBar(const ViewContext& context, QWidget* parent = nullptr);
    void refresh();

private:
    ViewContext m_context;
    kit::IconButton* m_reset;
    kit::IconButton* m_mute;
    kit::Switch* m_autoplay;
    kit::IconButton* m_miniTimer;
};

// Restart, play / pause and skip; shown while the plan has an active session.
class TimerControls final : public QWidget {
    Q_OBJECT

public:
    explicit TimerControls(core::Stores& stores, QWidget* parent = nullptr);
    // The play button and whether the row shows: what the countdown changes.
    void refresh();
    // The shortcut hints, which follow the settings.
    void refreshHints();

    [[nodiscard]] kit::PrimaryButton* playPauseButton() const { return m_playPause; }

private:
    core::Stores& m_stores;
    kit::IconButton* m_restart;
    kit::PrimaryButton* m_playPause;
    kit::IconButton* m_skip;
};

// The home page: progress dots, the sound bar, the face and the controls, or "Choose a plan" below
// the empty plan's text. It holds no state of
// its own; store changes are gathered and drawn once at the end of the event-loop turn, so a
// completion sequence shows only its end state.
class TimerPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int MAX_FACE_WIDTH = 400;

    explicit TimerPage(const ViewContext& context, QWidget* parent = nullptr);
    ~TimerPage() override;

    // Draws the current store state now (tests call it instead of spinning the event loop).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // `timerOnly`: only the countdown changed (a tick), which leaves the plan's dots, the sound
    // bar and the plan chooser as they are.
    void scheduleRefresh(bool timerOnly);

    ViewContext m_context;
    ProgressDots* m_dots;
    SoundBar* m_soundBar;
    face::TimerDisplay* m_display;
    TimerControls* m_controls;
    kit::TextButton* m_choosePlan;  // shown while the plan is empty
    // Once at the end of the event-loop turn that changed a store: a zero timer, which the loop
    // runs without the wake-up a posted call costs.
    QTimer m_refreshTimer;
    bool m_refreshAll = true;  // what the pending refresh covers: everything, or the countdown
    bool m_entered = false;
    std::vector<core::Signal<>::ScopedConnection> m_connections;  // end with the page
};

}  // namespace budtick::views
