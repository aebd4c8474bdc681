#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

class QPainter;

namespace budtick::face {

// The time in the readout, with its soft shadow, drawn from pictures of its characters. Qt fills
// the outline of every glyph larger than 64 px each time it is drawn; the time's digits are that
// large and change every second. A character is drawn once per size, colour and quarter-pixel
// position; a tick copies the pictures and adds up their blurred shadows.
class ReadoutText {
public:
    struct Look {
        QFont font;
        QColor colour;
        qreal blur = 0;  // of the shadow, in logical pixels
        qreal shadowAlpha = 0;
        qreal shadowDrop = 0;  // the shadow's offset downwards
        qreal ratio = 1;  // device pixels per logical pixel
    };

    // Draws `text` centred in `box` (one line of the box's height). With `exposed`, only the
    // characters whose pictures reach into it are drawn.
    void paint(QPainter& painter, const QRectF& box, const QString& text, const Look& look, const QRectF& exposed = {});

    // What must be drawn again when `before` becomes `after` in `box`: the characters that
    // differ or move, with their shadows. Empty when nothing changes. A tick usually changes
    // one digit, a small part of the readout.
    [[nodiscard]] QRectF changedArea(const QRectF& box, const QString& before, const QString& after,
                                     const Look& look) const;
    // The width of `text` in `font` as the readout lays it out: its characters' advances.
    [[nodiscard]] qreal width(const QFont& font, const QString& text) const;

private:
    struct Sprite {
        QImage ink;  // the character in its colour, premultiplied
        QImage shadow;  // its blurred coverage (Alpha8)
    };
    // Where the characters of a text go, in device pixels.
    struct Placement {
        QChar character;
        int whole = 0;  // from the text's start
        int phase = 0;  // the quarter pixel past it
        qreal advance = 0;  // logical
    };
    struct Layout {
        qreal start = 0;  // the text's first device column
        qreal top = 0;
        qreal ratio = 1;
        int margin = 0;  // device pixels around a character for its shadow
        int cellHeight = 0;  // of a character's picture
        qreal drop = 0;  // the shadow's, in device pixels
        std::vector<Placement> characters;
        [[nodiscard]] int spriteWidth(const Placement& placed) const;
        // A character's picture and its shadow, in device pixels.
        [[nodiscard]] QRectF area(const Placement& placed) const;
    };
    // The advance of each character of one font, measured once: a tick lays the time out several
    // times, and Qt shapes the whole text for every measure of a string.
    class Advances {
    public:
        qreal of(const QFont& font, QChar character);

    private:
        QFont m_font;
        std::optional<QFontMetricsF> m_metrics;
        std::map<char16_t, qreal> m_known;
    };
    [[nodiscard]] Layout place(const QRectF& box, const QString& text, const Look& look) const;
    const Sprite& sprite(const Placement& placed);

    mutable Advances m_advances;
    Look m_look;
    qreal m_boxHeight = -1;
    std::map<std::pair<char16_t, int>, Sprite> m_sprites;
};

}  // namespace budtick::face
