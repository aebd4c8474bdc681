#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QRectF>

#include "animation_player.h"
#include "face_state.h"
#include "plan_measure.h"

class QPainter;

namespace budtick::face {

// The plant layer of the face: maps the time spent on the plan onto the frames of the plant's
// animation, so that the plant finishes growing exactly when the last session ends, then plays
// the bloom once. It keeps only its player; everything else comes from the inputs.
class PlantProgress {
public:
    explicit PlantProgress(AnimationPlayerFactory factory);
    ~PlantProgress();

    PlantProgress(const PlantProgress&) = delete;
    PlantProgress& operator=(const PlantProgress&) = delete;

    // Takes the face's inputs after each redraw and runs the state and index checks whose
    // triggers changed (both on the first drawing).
    void update(const FaceState& state);

    // Draws the current frame filling `innerSquare` (whole pixels), as far as it lies in
    // `exposed`; nothing without a plant or a plan.
    void paint(QPainter& painter, const QRect& innerSquare, const QRect& exposed) const;
    // Tells one picture of the plant from another: the same number while `paint` would draw the
    // same pixels into `innerSquare`, 0 when it would draw nothing.
    [[nodiscard]] qint64 frameKey(const QRect& innerSquare, qreal devicePixelRatio) const;

    // Draws the player's new picture for `innerSquare` now and returns the part of the square
    // that it changed (whole pixels), for a repaint of no more than that: all of the square when
    // it cannot tell.
    QRect redraw(const QRect& innerSquare, qreal devicePixelRatio);
    // The frameKey of the picture last drawn by paint, frameKey or redraw.
    [[nodiscard]] qint64 shownKey() const { return m_shownKey; }

    // Called when the player's picture changes between redraws.
    void setRepaintHandler(std::function<void()> handler);

    [[nodiscard]] bool isShown() const { return m_player != nullptr; }
    [[nodiscard]] const AnimationPlayer* player() const { return m_player.get(); }

private:
    struct Triggers {
        double timeLeft;
        core::TimerStatus status;
        double sessionLength;
        std::optional<int> activeSessionIndex;
        const void* plan;
        std::string plantId;
        double growthEndFrame;
    };

    void checkState(const FaceState& state);
    void seek(const FaceState& state);

    AnimationPlayerFactory m_factory;
    std::unique_ptr<AnimationPlayer> m_player;
    std::string m_plantId;
    double m_growthEndFrame = 0;
    std::shared_ptr<const PlanMeasure> m_measure;  // of the plan last drawn; never null
    std::optional<Triggers> m_previous;
    std::function<void()> m_repaint;
    mutable qint64 m_shownKey = 0;
};

}  // namespace budtick::face
