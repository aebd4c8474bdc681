#pragma once

#include <map>
#include <utility>

#include <QColor>
#include <QFont>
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

    // Draws `text` centred in `box` (one line of the box's height).
    void paint(QPainter& painter, const QRectF& box, const QString& text, const Look& look);

private:
    struct Sprite {
        QImage ink;  // the character in its colour, premultiplied
        QImage shadow;  // its blurred coverage (Alpha8)
    };
    const Sprite& sprite(QChar character, qreal advance, int phase);

    Look m_look;
    qreal m_boxHeight = -1;
    int m_margin = 0;  // device pixels around a character for its shadow
    std::map<std::pair<char16_t, int>, Sprite> m_sprites;
};

}  // namespace budtick::face
