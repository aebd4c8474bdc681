#pragma once

#include <memory>

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

#include "core/model.h"

namespace budtick::core {
class WallClock;
}

namespace budtick::face {

class KeptPicture;

/// Plays a Lottie document for a painted widget. Frames are counted from the document's in
/// point, may be fractional (drawn to 0.01 of a frame) and advance with the clock, not with
/// paints: frame = start frame + elapsed seconds × frame rate × speed. Playback stops on the
/// last frame and never loops.
///
/// The player wakes itself with a timer while it plays and emits frameChanged() whenever the
/// frame it shows changes; the owner repaints and calls render(). Slow playback (a plant
/// growing over a 25-minute session) wakes a few times a second at most.
class LottiePlayer final : public QObject {
    Q_OBJECT

public:
    /// @param clock read for every position; must outlive the player.
    explicit LottiePlayer(const core::WallClock& clock, QObject* parent = nullptr);
    ~LottiePlayer() override;

    /// Replaces the document, if any, and shows its first frame, stopped, at speed 1. A null,
    /// malformed or zero-length document, or one that rlottie refuses, leaves the player not
    /// ready; every other operation is then a no-op.
    void load(core::AnimationDocument document);
    [[nodiscard]] bool isReady() const;
    /// From the next load() on: a picture that `keeper` holds of the document stands for the
    /// document until another frame or size must be drawn, and only then is the document loaded
    /// (a document that rlottie then refuses leaves the player not ready, as load() would); and
    /// what the player shows at rest, at the size it first drew, is handed to `keeper` a moment
    /// later. `keeper` must outlive the player; null keeps nothing.
    void keepPicturesIn(KeptPicture* keeper);
    /// Whether rlottie holds the document (not yet, while a kept picture stands for it).
    [[nodiscard]] bool isLoaded() const;

    /// F = op − ip and D = F / fr of the loaded document; 0 when not ready.
    [[nodiscard]] double totalFrames() const;
    [[nodiscard]] double duration() const;
    [[nodiscard]] double frameRate() const;
    /// Where playback stops: F − 1 (never below 0).
    [[nodiscard]] double lastFrame() const;

    /// From now on playback advances speed × frame rate frames per second. Negative or
    /// non-finite speeds are ignored.
    void setSpeed(double speed);
    [[nodiscard]] double speed() const;

    /// Frames outside 0 … lastFrame() are clamped; non-finite frames are ignored.
    void goToAndStop(double frame);
    void goToAndPlay(double frame);
    /// Both idempotent: playing a playing player or pausing a paused one changes nothing.
    void play();
    void pause();

    /// The position now, read from the clock.
    [[nodiscard]] double currentFrame() const;
    [[nodiscard]] bool isPlaying() const;

    /// The shown frame drawn to fill a square of logicalSize (keeping the scene's aspect),
    /// at devicePixelRatio, premultiplied ARGB32: only the part with ink, placed by its
    /// offset() in device pixels (drawFrame and wholeFrame in face/animation_player.h).
    /// Painting the same frame at the same size again returns the cached image. A null image
    /// when not ready or the size is empty.
    [[nodiscard]] QImage render(QSize logicalSize, qreal devicePixelRatio = 1.0);
    /// Where the picture that render() last drew anew differs from the one it drew before, in
    /// the whole frame's device pixels: the whole frame when that one was of another size, or
    /// there was none; empty when no pixel changed.
    [[nodiscard]] QRect changedArea() const;

    /// Milliseconds until the pending wake-up, or -1 when none is due (stopped, or speed 0).
    [[nodiscard]] int wakeUpIntervalMs() const;

public Q_SLOTS:
    /// Catches up with the clock: stops at the last frame, emits frameChanged() if the shown
    /// frame moved and schedules the next wake-up. The player's timer calls it; tests that
    /// drive a fake clock call it by hand.
    void advance();
    /// Hands the picture shown at rest to the keeper; the player's own timer calls it a moment
    /// after each one is drawn.
    void keepShown();

Q_SIGNALS:
    /// What render() draws has changed: another frame (at 0.01-frame resolution) or another
    /// document.
    void frameChanged();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

}  // namespace budtick::face
