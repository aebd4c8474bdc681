/*
 * Turns the state of a session plan into a position and speed for the plant's animation. Each
 * update compares its inputs with the previous ones, measures the plan if it changed, then plays,
 * pauses or repositions the player. Between updates the player advances on its own at the speed
 * set by the last seek, and painting draws whatever frame it has reached.
 */
#include "plant_progress.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace budtick::face {

bool isFinished(const std::vector<core::Session>& sessions)
{
    // all_of is true for an empty list, so emptiness is ruled out first.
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
        // Makes the next drawing count as the first, so every check runs again.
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

    // The plan is compared by address, not by content: a changed plan has to arrive as a different
    // list to be measured again.
    const Triggers now{state.timeLeft,       state.status, state.sessionLength, state.activeSessionIndex,
                       state.sessions.get(), plant.id,     plant.growthEndFrame};
    const bool first = !m_previous;
    const bool planChanged = first || m_previous->plan != now.plan || m_previous->plantId != now.plantId
        || m_previous->growthEndFrame != now.growthEndFrame;
    const bool indexChanged = first || m_previous->activeSessionIndex != now.activeSessionIndex;
    const bool stateChanged = planChanged || indexChanged || m_previous->timeLeft != now.timeLeft
        || m_previous->status != now.status || m_previous->sessionLength != now.sessionLength;
    m_previous = now;

    // Must come first, since checkState() and seek() read the shares and the finished flag worked
    // out here.
    if (planChanged)
        measurePlan(*state.sessions);
    if (stateChanged)
        checkState(state);
    if (planChanged || indexChanged)
        seek(state);
}

void PlantProgress::checkState(const FaceState& state)
{
    if (!m_player->isReady())
        return;
    // A finished plan needs no active session: the rest of the animation runs from the end of
    // growth at normal speed.
    if (m_finished) {
        m_player->setSpeed(1);
        m_player->goToAndPlay(m_growthEndFrame);
        return;
    }
    if (!state.activeSessionIndex)
        return;
    // A full time left means the session is at its start, also after a reset that keeps the index.
    // Seeking stops the player, so play or pause must follow.
    if (state.timeLeft == state.sessionLength)
        seek(state);
    if (state.status == core::TimerStatus::Running)
        m_player->play();
    else
        m_player->pause();
}

void PlantProgress::measurePlan(const std::vector<core::Session>& sessions)
{
    m_finished = isFinished(sessions);
    m_startShares.clear();
    // Shares of the plan's length, from durations scaled by the longest one so that no sum of
    // huge durations (1e300 minutes) overflows; a plan with no usable length has no shares.
    double longest = 0;
    for (const core::Session& session : sessions) {
        if (std::isfinite(session.duration))
            longest = std::max(longest, session.duration);
    }
    if (!(longest > 0))
        return;
    std::vector<double> scaled;
    scaled.reserve(sessions.size());
    double total = 0;
    for (const core::Session& session : sessions) {
        // Unusable durations count as zero but keep their slot, so shares stay aligned with
        // session indices. Sessions of 40 and 10 minutes scale to 1 and 0.25, total 1.25, and give
        // shares 0, 0.8 and 1.
        const double part = std::isfinite(session.duration) && session.duration > 0 ? session.duration / longest : 0;
        scaled.push_back(part);
        total += part;
    }
    m_startShares.reserve(sessions.size() + 1);
    double before = 0;
    for (const double part : scaled) {
        m_startShares.push_back(before / total);
        before += part;
    }
    // The closing 1 gives the last session an end too, free of rounding error.
    m_startShares.push_back(1);
}

void PlantProgress::seek(const FaceState& state)
{
    const std::vector<core::Session>& sessions = *state.sessions;
    if (!m_player->isReady() || sessions.empty() || !state.activeSessionIndex)
        return;
    const int index = *state.activeSessionIndex;
    const double frames = m_player->totalFrames();
    const double seconds = m_player->duration();
    // The share list is empty when no session has a usable length, and the size check catches
    // that.
    if (!(frames > 0) || !(seconds > 0) || index < 0 || index >= static_cast<int>(sessions.size())
        || m_startShares.size() != sessions.size() + 1)
        return;

    const auto at = static_cast<std::size_t>(index);
    const double length = sessions[at].duration * 60;
    const double share = m_startShares[at + 1] - m_startShares[at];
    // Written as a negation so that NaN is rejected too.
    if (!(length > 0))
        return;

    // Stored values can be anything (a time left of 1e19 s, a session of 1e300 minutes); keep
    // the point on the plant's growth, and the speed, finite.
    double progress = 1 - state.timeLeft / length;
    if (!std::isfinite(progress))
        progress = 0;
    progress = std::clamp(progress, 0.0, 1.0);
    const double frameRate = frames / seconds;
    // Frames to grow divided by the frames normal speed would show in that time. With growth
    // ending at frame 100, a share of 0.8, 2400 seconds and 30 frames per second, this is 80 /
    // 72000; at 600 seconds left, progress is 0.75 and the frame below is 60.
    double speed = m_growthEndFrame * share / (length * frameRate);
    if (!std::isfinite(speed))
        speed = 0;

    m_player->setSpeed(speed);
    m_player->goToAndStop((m_startShares[at] + share * progress) * m_growthEndFrame);
}

void PlantProgress::paint(QPainter& painter, const QRect& innerSquare, const QRect& exposed) const
{
    if (!m_player || !m_player->isReady())
        return;
    const QRect target = innerSquare.intersected(exposed);
    if (target.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rendered at the full square even when little is exposed, so the player's cached image fits
    // every partial repaint.
    const QImage image = m_player->render(innerSquare.size(), ratio);
    if (image.isNull())
        return;
    // The source is in image pixels: a target starting 20 units inside the square reads from pixel
    // 40 at ratio 2.
    const QRectF source(QPointF(target.topLeft() - innerSquare.topLeft()) * ratio, QSizeF(target.size()) * ratio);
    painter.drawImage(QRectF(target), image, source);
}

}  // namespace budtick::face
