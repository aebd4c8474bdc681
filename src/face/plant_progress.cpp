#include "plant_progress.h"

#include <algorithm>
#include <numeric>

#include <QPainter>

namespace budtick::face {

bool isFinished(const std::vector<core::Session>& sessions)
{
    return !sessions.empty() && std::all_of(sessions.begin(), sessions.end(), [](const core::Session& session) {
        return session.status == core::session_status::Done;
    });
}

PlantProgress::PlantProgress(AnimationPlayerFactory factory)
    : m_factory(std::move(factory))
{
}

PlantProgress::~PlantProgress() = default;

void PlantProgress::setRepaintHandler(std::function<void()> handler)
{
    m_repaint = std::move(handler);
    if (m_player)
        m_player->setFrameChangedHandler(m_repaint);
}

void PlantProgress::update(const FaceState& state)
{
    // Without a plant or a plan the layer is gone; it comes back fresh.
    if (!state.plant || state.sessions->empty()) {
        m_player.reset();
        m_plantId.clear();
        m_previous.reset();
        return;
    }
    const core::PlantAnimation& plant = *state.plant;
    if (!m_player || plant.id != m_plantId) {
        m_player = m_factory(plant.animationData);
        if (m_player && m_repaint)
            m_player->setFrameChangedHandler(m_repaint);
        m_plantId = plant.id;
    }
    m_growthEndFrame = plant.growthEndFrame;
    if (!m_player)
        return;

    const Triggers now{state.timeLeft,        state.status,   state.sessionLength, state.activeSessionIndex,
                       state.sessions.get(), plant.id,        plant.growthEndFrame};
    const bool first = !m_previous;
    const bool planChanged = first || m_previous->plan != now.plan || m_previous->plantId != now.plantId
                             || m_previous->growthEndFrame != now.growthEndFrame;
    const bool indexChanged = first || m_previous->activeSessionIndex != now.activeSessionIndex;
    const bool stateChanged = planChanged || indexChanged || m_previous->timeLeft != now.timeLeft
                              || m_previous->status != now.status || m_previous->sessionLength != now.sessionLength;
    m_previous = now;

    if (stateChanged)
        checkState(state);
    if (planChanged || indexChanged)
        seek(state);
}

void PlantProgress::checkState(const FaceState& state)
{
    if (!m_player->isReady())
        return;
    if (isFinished(*state.sessions)) {
        m_player->setSpeed(1);
        m_player->goToAndPlay(m_growthEndFrame);
        return;
    }
    if (!state.activeSessionIndex)
        return;
    if (state.timeLeft == state.sessionLength)
        seek(state);
    if (state.status == "running")
        m_player->play();
    else
        m_player->pause();
}

void PlantProgress::seek(const FaceState& state)
{
    const std::vector<core::Session>& sessions = *state.sessions;
    if (!m_player->isReady() || sessions.empty() || !state.activeSessionIndex)
        return;
    const int index = *state.activeSessionIndex;
    const double frames = m_player->totalFrames();
    const double seconds = m_player->duration();
    if (!(frames > 0) || !(seconds > 0) || index < 0 || index >= static_cast<int>(sessions.size()))
        return;

    const double total = std::accumulate(sessions.begin(), sessions.end(), 0.0,
                                         [](double sum, const core::Session& s) { return sum + s.duration * 60; });
    const double length = sessions[static_cast<std::size_t>(index)].duration * 60;
    if (!(total > 0) || !(length > 0))
        return;

    const double frameRate = frames / seconds;
    const double share = length / total;
    const double stretch = m_growthEndFrame * share;
    const double progress = (length - state.timeLeft) / length;
    double before = 0;
    for (int k = 0; k < index; ++k)
        before += sessions[static_cast<std::size_t>(k)].duration * 60 / total;

    m_player->setSpeed(stretch / (length * frameRate));
    m_player->goToAndStop((before + share * progress) * m_growthEndFrame);
}

void PlantProgress::paint(QPainter& painter, const QRect& innerSquare, const QRect& exposed) const
{
    if (!m_player || !m_player->isReady())
        return;
    const QRect target = innerSquare.intersected(exposed);
    if (target.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image = m_player->render(innerSquare.size(), ratio);
    if (image.isNull())
        return;
    const QRectF source(QPointF(target.topLeft() - innerSquare.topLeft()) * ratio, QSizeF(target.size()) * ratio);
    painter.drawImage(QRectF(target), image, source);
}

}  // namespace budtick::face
