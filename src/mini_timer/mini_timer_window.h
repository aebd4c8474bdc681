#pragma once

#include <string>

#include <QWidget>

#include "core/commands.h"
#include "core/timer_mirror.h"
#include "face/animation_player.h"
#include "kit/painted_button.h"
#include "sync/listeners.h"

class QVariantAnimation;

namespace budtick::core {
class UsageEvents;
}
namespace budtick::face {
class TimerDisplay;
}

namespace budtick::mini_timer {

// A button of the mini window's title strip: 26 px high, a 16 px icon in --primary-foreground
// with 8 px either side, square corners; the close button fills with --destructive under the
// pointer.
class StripButton final : public kit::PaintedButton {
    Q_OBJECT

public:
    using base = kit::PaintedButton;

    static constexpr int HEIGHT = 26;
    static constexpr int ICON_SIZE = 16;
    static constexpr int PADDING = 8;

    StripButton(const QString& iconName, const QString& label, bool destructive, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] qreal outlineRadius() const override { return 0; }

private:
    QString m_icon;
    bool m_destructive;
};

// The small always-on-top window that mirrors the main window's face. It owns nothing: its copy
// of the timer and its palette come from the main window's updates, asked for when it starts.
class MiniTimerWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int BODY_PADDING = 8;
    static constexpr int SPINNER_SIZE = 44;

    MiniTimerWindow(core::Commands& commands, face::AnimationPlayerFactory playerFactory, QWidget* parent = nullptr);
    ~MiniTimerWindow() override;

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const core::TimerState& copy() const { return m_copy; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setUp();
    // Shows the face once both the theme and the time are in.
    void revealWhenReady();
    void backToMain();
    void showCopy();
    void placeBody();

    core::Commands& m_commands;
    core::TimerState m_copy;
    QWidget* m_strip;
    StripButton* m_back;
    StripButton* m_close;
    QWidget* m_spinner;
    face::TimerDisplay* m_face;
    sync::ListenerHandle m_themeListener;
    sync::ListenerHandle m_timerListener;
    bool m_loading = true;
    bool m_setUp = false;
    bool m_themeIn = false;
    bool m_timeIn = false;
};

}  // namespace budtick::mini_timer
