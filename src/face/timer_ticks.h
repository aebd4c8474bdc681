#pragma once

#include <QRectF>

class QPainter;

namespace budtick::style {
class Palette;
}

namespace budtick::face {

// The static dial: 24 ticks in a 200 × 200 unit square mapped onto the face's inner square.
class TimerTicks {
public:
    static constexpr int TICK_COUNT = 24;
    static constexpr double DEGREES_PER_TICK = 15;

    [[nodiscard]] static bool isWide(int tick) { return tick % 5 == 0; }
    static void paint(QPainter& painter, const QRectF& innerSquare, const style::Palette& palette);
};

}  // namespace budtick::face
