#pragma once

#include <string>
#include <vector>

#include "face/animation_player.h"

namespace budtick::testing {

// A player with the document's lengths and a hand-driven clock; it records seeks and loads.
class FakePlayer final : public face::AnimationPlayer {
public:
    // Shared with the test, so the counts outlast a player and can add up over several.
    struct Log {
        int loads = 0;
        int seeks = 0;
        int plays = 0;
        std::vector<std::string> calls;
        double clockSeconds = 0;
    };

    FakePlayer(double frames, double seconds, std::shared_ptr<Log> log)
        : m_frames(frames)
        , m_seconds(seconds)
        , m_log(std::move(log))
    {
        ++m_log->loads;
    }

    bool isReady() const override { return m_frames > 0 && m_seconds > 0; }
    double totalFrames() const override { return m_frames; }
    double duration() const override { return m_seconds; }
    void setSpeed(double speed) override
    {
        settle();
        m_speed = speed;
    }
    void goToAndStop(double frame) override
    {
        ++m_log->seeks;
        m_frame = frame;
        m_playing = false;
        m_since = m_log->clockSeconds;
    }
    void goToAndPlay(double frame) override
    {
        m_log->calls.push_back("goToAndPlay:" + std::to_string(frame));
        m_frame = frame;
        m_playing = true;
        m_since = m_log->clockSeconds;
    }
    void play() override
    {
        if (m_playing)
            return;
        ++m_log->plays;
        m_playing = true;
        m_since = m_log->clockSeconds;
    }
    void pause() override
    {
        settle();
        m_playing = false;
    }
    double currentFrame() const override
    {
        if (!m_playing)
            return m_frame;
        const double frame = m_frame + (m_log->clockSeconds - m_since) * m_speed * m_frames / m_seconds;
        return std::min(frame, m_frames - 1);
    }
    bool isPlaying() const override { return m_playing && currentFrame() < m_frames - 1; }
    QImage render(QSize, qreal) override { return {}; }
    QRect changedArea() const override { return {}; }
    void setFrameChangedHandler(std::function<void()>) override {}
    double speed() const { return m_speed; }

private:
    void settle()
    {
        m_frame = currentFrame();
        m_since = m_log->clockSeconds;
    }

    double m_frames;
    double m_seconds;
    std::shared_ptr<Log> m_log;
    double m_frame = 0;
    double m_speed = 1;
    bool m_playing = false;
    double m_since = 0;
};

}  // namespace budtick::testing
