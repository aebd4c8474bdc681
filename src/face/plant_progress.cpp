#include "plant_progress.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace budtick::face {

PlantProgress::PlantProgress(AnimationPlayerFactory factory)
    : m_factory(std::move(factory))
    , m_measure(measureOf(nullptr))
{
}

PlantProgress::~PlantProgress() = default;

void PlantProgress::setRepaintHandler(std::function<void()> handler)
{
    // Kept as well as passed on, because update() hands it to players made later.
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

    const Triggers now{state.timeLeft,       state.status, state.sessionLength, state.activeSessionIndex,
                       state.sessions.get(), plant.id,     plant.growthEndFrame};
    const bool first = !m_previous;
    const bool planChanged = first || m_previous->plan != now.plan || m_previous->plantId != now.plantId
        || m_previous->growthEndFrame != now.growthEndFrame;
    const bool indexChanged = first || m_previous->activeSessionIndex != now.activeSessionIndex;
    const bool stateChanged = planChanged || indexChanged || m_previous->timeLeft != now.timeLeft
        || m_previous->status != now.status || m_previous->sessionLength != now.sessionLength;
    m_previous = now;

    if (planChanged)
        m_measure = measureOf(state.sessions);
    if (stateChanged)
        checkState(state);
    if (planChanged || indexChanged)
        seek(state);
}

void PlantProgress::checkState(const FaceState& state)
{
    if (!m_player->isReady())
        return;
    if (m_measure->finished) {
        m_player->setSpeed(1);
        m_player->goToAndPlay(m_growthEndFrame);
        return;
    }
    if (!state.activeSessionIndex)
        return;
    if (state.timeLeft == state.sessionLength)
        seek(state);
    if (state.status == core::TimerStatus::Running)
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
    const std::vector<double>& startShares = m_measure->startShares;
    if (!(frames > 0) || !(seconds > 0) || index < 0 || index >= static_cast<int>(sessions.size())
        || startShares.size() != sessions.size() + 1)
        return;

    const auto at = static_cast<std::size_t>(index);
    const double length = sessions[at].duration * 60;
    const double share = startShares[at + 1] - startShares[at];
    if (!(length > 0))
        return;

    // Stored values can be anything (a time left of 1e19 s, a session of 1e300 minutes); keep
    // the point on the plant's growth, and the speed, finite.
    double progress = 1 - state.timeLeft / length;
    if (!std::isfinite(progress))
        progress = 0;
    progress = std::clamp(progress, 0.0, 1.0);
    const double frameRate = frames / seconds;
    double speed = m_growthEndFrame * share / (length * frameRate);
    if (!std::isfinite(speed))
        speed = 0;

    m_player->setSpeed(speed);
    m_player->goToAndStop((startShares[at] + share * progress) * m_growthEndFrame);
}

qint64 PlantProgress::frameKey(const QRect& innerSquare, qreal devicePixelRatio) const
{
    if (!m_player || !m_player->isReady() || innerSquare.isEmpty())
        return 0;
    m_shownKey = m_player->render(innerSquare.size(), devicePixelRatio).cacheKey();
    return m_shownKey;
}

QRect PlantProgress::redraw(const QRect& innerSquare, qreal devicePixelRatio)
{
    if (!m_player || !m_player->isReady() || innerSquare.isEmpty())
        return innerSquare;
    const QImage frame = m_player->render(innerSquare.size(), devicePixelRatio);
    const bool drawnAnew = frame.cacheKey() != m_shownKey;
    m_shownKey = frame.cacheKey();
    if (frame.isNull() || !drawnAnew)
        return innerSquare;
    const QRect changed = m_player->changedArea();
    if (changed.isEmpty())
        return {};
    // Out to whole pixels, and one more for a square whose corner falls between device pixels.
    const QRectF area(QPointF(innerSquare.topLeft()) + QPointF(changed.topLeft()) / devicePixelRatio,
                      QSizeF(changed.size()) / devicePixelRatio);
    return area.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(innerSquare);
}

void PlantProgress::paint(QPainter& painter, const QRect& innerSquare, const QRect& exposed) const
{
    if (!m_player || !m_player->isReady())
        return;
    const QRect target = innerSquare.intersected(exposed);
    if (target.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage frame = m_player->render(innerSquare.size(), ratio);
    m_shownKey = frame.cacheKey();
    drawFrame(painter, QRectF(innerSquare), frame, QRectF(target));
}

}  // namespace budtick::face
