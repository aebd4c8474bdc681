#pragma once

#include <functional>
#include <memory>

#include <QImage>
#include <QRectF>
#include <QSize>

#include "core/model.h"

class QPainter;

namespace budtick::face {

// What the plant layer needs from an animation player: lengths, speed, fractional seeking,
// play and pause, no looping, and a picture of the current frame.
class AnimationPlayer {
public:
    virtual ~AnimationPlayer() = default;

    // Not ready before a document is loaded, or when its length in frames or seconds is zero.
    [[nodiscard]] virtual bool isReady() const = 0;
    [[nodiscard]] virtual double totalFrames() const = 0;  // F
    [[nodiscard]] virtual double duration() const = 0;  // D, seconds
    virtual void setSpeed(double speed) = 0;
    virtual void goToAndStop(double frame) = 0;
    virtual void goToAndPlay(double frame) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    [[nodiscard]] virtual double currentFrame() const = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;
    // The current frame, `logicalSize` at `devicePixelRatio`: only the part of it with ink,
    // whose offset() is where that part lies in the whole frame, in device pixels. drawFrame
    // puts it in place.
    [[nodiscard]] virtual QImage render(QSize logicalSize, qreal devicePixelRatio) = 0;
    // Where the picture that render() last drew anew differs from the one before it, in the
    // whole frame's device pixels: all of the frame when it cannot tell.
    [[nodiscard]] virtual QRect changedArea() const = 0;
    // Called whenever what the player shows changes.
    virtual void setFrameChangedHandler(std::function<void()> handler) = 0;
};

// Draws a frame that render() returned as the whole frame filling `target` (logical), only
// within `clip` when that is not empty.
void drawFrame(QPainter& painter, const QRectF& target, const QImage& frame, const QRectF& clip = {});
// The whole frame around what render() returned: `pixels` in all, transparent where it kept
// nothing.
[[nodiscard]] QImage wholeFrame(const QImage& frame, QSize pixels);

using AnimationPlayerFactory = std::function<std::unique_ptr<AnimationPlayer>(const core::AnimationDocument& document)>;

}  // namespace budtick::face
