#include "lottie_animation_player.h"

namespace budtick::face {

LottieAnimationPlayer::LottieAnimationPlayer(const core::WallClock& clock, const core::AnimationDocument& document,
                                             KeptPicture* keeper)
    : m_player(clock)
{
    m_player.keepPicturesIn(keeper);
    m_player.load(document);
}

void LottieAnimationPlayer::setFrameChangedHandler(std::function<void()> handler)
{
    QObject::disconnect(m_connection);
    if (handler)
        m_connection = QObject::connect(&m_player, &LottiePlayer::frameChanged, &m_player, std::move(handler));
}

AnimationPlayerFactory lottiePlayerFactory(const core::WallClock& clock, KeptPicture* keeper)
{
    return [&clock, keeper](const core::AnimationDocument& document) -> std::unique_ptr<AnimationPlayer> {
        return std::make_unique<LottieAnimationPlayer>(clock, document, keeper);
    };
}

}  // namespace budtick::face
