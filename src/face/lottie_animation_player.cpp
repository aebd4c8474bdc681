#include "lottie_animation_player.h"

#include "lottie/lottie_player.h"

namespace budtick::face {
namespace {

class LottieAnimationPlayer final : public AnimationPlayer {
public:
    LottieAnimationPlayer(const core::WallClock& clock, const core::AnimationDocument& document)
        : m_player(clock)
    {
        m_player.load(document);
    }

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
    void setFrameChangedHandler(std::function<void()> handler) override
    {
        QObject::disconnect(m_connection);
        if (handler)
            m_connection = QObject::connect(&m_player, &LottiePlayer::frameChanged, &m_player, std::move(handler));
    }

private:
    LottiePlayer m_player;
    QMetaObject::Connection m_connection;
};

}  // namespace

AnimationPlayerFactory lottiePlayerFactory(const core::WallClock& clock)
{
    return [&clock](const core::AnimationDocument& document) -> std::unique_ptr<AnimationPlayer> {
        return std::make_unique<LottieAnimationPlayer>(clock, document);
    };
}

}  // namespace budtick::face
