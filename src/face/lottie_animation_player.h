#pragma once

#include "animation_player.h"
#include "face/lottie/lottie_player.h"

namespace budtick::core {
class WallClock;
}

namespace budtick::face {

// The plant layer's player backed by the Lottie player.
class LottieAnimationPlayer final : public AnimationPlayer {
public:
    // `clock`, and `keeper` when there is one, must outlive the player (LottiePlayer::keepPicturesIn).
    LottieAnimationPlayer(const core::WallClock& clock, const core::AnimationDocument& document,
                          KeptPicture* keeper = nullptr);

    bool isReady() const override { return m_player.isReady(); }
    double totalFrames() const override { return m_player.totalFrames(); }
    double duration() const override { return m_player.duration(); }
    void setSpeed(double speed) override { m_player.setSpeed(speed); }
    void goToAndStop(double frame) override { m_player.goToAndStop(frame); }
    void goToAndPlay(double frame) override { m_player.goToAndPlay(frame); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    double currentFrame() const override { return m_player.currentFrame(); }
    bool isPlaying() const override { return m_player.isPlaying(); }
    QImage render(QSize logicalSize, qreal devicePixelRatio) override
    {
        return m_player.render(logicalSize, devicePixelRatio);
    }
    QRect changedArea() const override { return m_player.changedArea(); }
    void setFrameChangedHandler(std::function<void()> handler) override;

    // The player itself, for tests that move it by hand.
    [[nodiscard]] LottiePlayer& lottie() { return m_player; }

private:
    LottiePlayer m_player;
    QMetaObject::Connection m_connection;
};

// The plant layer's player factory backed by the Lottie player, timed by `clock`; its players
// keep their pictures at rest in `keeper` when there is one (for a single face: the keeper holds
// one picture). Both must outlive every player it makes.
[[nodiscard]] AnimationPlayerFactory lottiePlayerFactory(const core::WallClock& clock, KeptPicture* keeper = nullptr);

}  // namespace budtick::face
