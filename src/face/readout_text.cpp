#include "readout_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>

#include "style/shadow.h"

namespace budtick::face {
namespace {

// Characters are placed to a quarter of a device pixel.
constexpr int PHASES = 4;

}  // namespace

void ReadoutText::paint(QPainter& painter, const QRectF& box, const QString& text, const Look& look)
{
    if (text.isEmpty())
        return;
    if (look.font != m_look.font || look.colour != m_look.colour || look.blur != m_look.blur
        || look.shadowAlpha != m_look.shadowAlpha || look.ratio != m_look.ratio || box.height() != m_boxHeight) {
        m_look = look;
        m_boxHeight = box.height();
        m_margin = static_cast<int>(std::ceil(2 * look.blur * look.ratio));
        m_sprites.clear();
    }
    const qreal ratio = m_look.ratio;
    const QFontMetricsF metrics(m_look.font);
    std::vector<qreal> advances;
    qreal width = 0;
    for (const QChar character : text) {
        advances.push_back(metrics.horizontalAdvance(character));
        width += advances.back();
    }
    const qreal left = box.center().x() - width / 2;
    // Everything in device pixels from here, on whole pixels plus a phase.
    const qreal top = std::round(box.top() * ratio);
    const qreal start = std::floor(left * ratio);
    const int cellHeight = static_cast<int>(std::ceil(m_boxHeight * ratio)) + 2 * m_margin;

    QImage shadow(static_cast<int>(std::ceil(width * ratio)) + 2 * m_margin + 2, cellHeight, QImage::Format_Alpha8);
    shadow.fill(0);
    std::vector<std::pair<int, const Sprite*>> placed;
    qreal x = left * ratio - start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int whole = static_cast<int>(std::floor(x));
        const int phase = std::min(PHASES - 1, static_cast<int>((x - whole) * PHASES));
        const Sprite& glyph = sprite(text[i], advances[static_cast<std::size_t>(i)], phase);
        placed.emplace_back(whole, &glyph);
        // Blurring is linear and the characters do not overlap: the text's shadow is the sum of
        // theirs.
        const int cellWidth = std::min(glyph.shadow.width(), shadow.width() - whole);
        for (int y = 0; y < cellHeight; ++y) {
            const uchar* from = glyph.shadow.constScanLine(y);
            uchar* to = shadow.scanLine(y) + whole;
            for (int column = 0; column < cellWidth; ++column)
                to[column] = static_cast<uchar>(std::min(255, to[column] + from[column]));
        }
        x += advances[static_cast<std::size_t>(i)] * ratio;
    }
    QImage shadowPicture = style::shadowFromMask(shadow, m_look.shadowAlpha);
    shadowPicture.setDevicePixelRatio(ratio);
    const QPointF origin((start - m_margin) / ratio, (top - m_margin) / ratio);
    painter.drawImage(origin + QPointF(0, m_look.shadowDrop), shadowPicture);
    for (const auto& [whole, glyph] : placed)
        painter.drawImage(origin + QPointF(whole / ratio, 0), glyph->ink);
}

const ReadoutText::Sprite& ReadoutText::sprite(QChar character, qreal advance, int phase)
{
    const auto key = std::make_pair(character.unicode(), phase);
    if (const auto found = m_sprites.find(key); found != m_sprites.end())
        return found->second;
    const qreal ratio = m_look.ratio;
    const QSize size(static_cast<int>(std::ceil(advance * ratio)) + 2 * m_margin + 1,
                     static_cast<int>(std::ceil(m_boxHeight * ratio)) + 2 * m_margin);
    // The character's coverage, drawn once; its ink and its shadow both come from it.
    QImage coverage(size, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(m_look.font);
        p.setPen(Qt::black);
        p.scale(ratio, ratio);
        const qreal margin = m_margin / ratio;
        const QRectF cell(margin + static_cast<qreal>(phase) / PHASES / ratio, margin, advance, m_boxHeight);
        p.drawText(cell, Qt::AlignCenter, QString(character));
    }
    Sprite sprite;
    sprite.ink = QImage(size, QImage::Format_ARGB32_Premultiplied);
    sprite.shadow = QImage(size, QImage::Format_Alpha8);
    const QRgb colour = m_look.colour.rgba();
    for (int y = 0; y < size.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        auto* ink = reinterpret_cast<QRgb*>(sprite.ink.scanLine(y));
        uchar* shadow = sprite.shadow.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = qAlpha(from[x]);
            shadow[x] = static_cast<uchar>(alpha);
            ink[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), qAlpha(colour) * alpha / 255));
        }
    }
    style::blurAlpha(sprite.shadow, m_look.blur / 2 * ratio);
    sprite.ink.setDevicePixelRatio(ratio);
    return m_sprites.emplace(key, std::move(sprite)).first->second;
}

}  // namespace budtick::face
