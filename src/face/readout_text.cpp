#include "readout_text.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "style/shadow.h"

namespace budtick::face {
namespace {

// Characters are placed to a quarter of a device pixel.
constexpr int PHASES = 4;

}  // namespace

// Has to give the same width as the pictures sprite() makes, since the shadow strip and the
// changed area are sized by it. The extra pixel takes the phase shift of up to three quarters: an
// advance of 30.45 device pixels with margin 6 gives 31 + 12 + 1 = 44.
int ReadoutText::Layout::spriteWidth(const Placement& placed) const
{
    return static_cast<int>(std::ceil(placed.advance * ratio)) + 2 * margin + 1;
}

QRectF ReadoutText::Layout::area(const Placement& placed) const
{
    // A pixel more around: the shadow lands on a whole pixel when its drop is not one.
    return {start - margin + placed.whole - 1, top - margin - 1, static_cast<qreal>(spriteWidth(placed) + 2),
            cellHeight + drop + 2};
}

qreal ReadoutText::Advances::of(const QFont& font, QChar character)
{
    if (!m_metrics || font != m_font) {
        m_font = font;
        m_metrics.emplace(font);
        m_known.clear();
    }
    const auto [at, added] = m_known.try_emplace(character.unicode(), 0);
    if (added)
        at->second = m_metrics->horizontalAdvance(character);
    return at->second;
}

qreal ReadoutText::width(const QFont& font, const QString& text) const
{
    qreal sum = 0;
    for (const QChar character : text)
        sum += m_advances.of(font, character);
    return sum;
}

ReadoutText::Layout ReadoutText::place(const QRectF& box, const QString& text, const Look& look) const
{
    Layout layout;
    layout.ratio = look.ratio;
    layout.margin = static_cast<int>(std::ceil(2 * look.blur * look.ratio));
    layout.cellHeight = static_cast<int>(std::ceil(box.height() * look.ratio)) + 2 * layout.margin;
    layout.drop = look.shadowDrop * look.ratio;
    qreal width = 0;
    for (const QChar character : text) {
        const qreal advance = m_advances.of(look.font, character);
        layout.characters.push_back({character, 0, 0, advance});
        width += advance;
    }
    const qreal left = box.center().x() - width / 2;
    // Everything in device pixels from here, on whole pixels plus a phase.
    layout.top = std::round(box.top() * look.ratio);
    layout.start = std::floor(left * look.ratio);
    qreal x = left * look.ratio - layout.start;
    for (Placement& placed : layout.characters) {
        placed.whole = static_cast<int>(std::floor(x));
        placed.phase = std::min(PHASES - 1, static_cast<int>((x - placed.whole) * PHASES));
        x += placed.advance * look.ratio;
    }
    return layout;
}

QRectF ReadoutText::changedArea(const QRectF& box, const QString& before, const QString& after, const Look& look) const
{
    const Layout was = place(box, before, look);
    const Layout is = place(box, after, look);
    QRectF changed;
    const std::size_t count = std::max(was.characters.size(), is.characters.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Placement* old = i < was.characters.size() ? &was.characters[i] : nullptr;
        const Placement* now = i < is.characters.size() ? &is.characters[i] : nullptr;
        const bool same = old && now && old->character == now->character
            && was.start + old->whole == is.start + now->whole && old->phase == now->phase;
        if (same)
            continue;
        if (old)
            changed |= was.area(*old);
        if (now)
            changed |= is.area(*now);
    }
    if (changed.isEmpty())
        return {};
    return {changed.topLeft() / look.ratio, changed.size() / look.ratio};
}

void ReadoutText::paint(QPainter& painter, const QRectF& box, const QString& text, const Look& look,
                        const QRectF& exposed)
{
    if (text.isEmpty())
        return;
    // The pictures depend on these values but not on the drop, which only moves the finished
    // shadow and is taken over below without clearing.
    if (look.font != m_look.font || look.colour != m_look.colour || look.blur != m_look.blur
        || look.shadowAlpha != m_look.shadowAlpha || look.ratio != m_look.ratio || box.height() != m_boxHeight) {
        m_look = look;
        m_boxHeight = box.height();
        m_sprites.clear();
    }
    m_look.shadowDrop = look.shadowDrop;
    const Layout layout = place(box, text, m_look);
    const qreal ratio = m_look.ratio;
    const QRectF wanted = exposed.isEmpty() ? QRectF() : QRectF(exposed.topLeft() * ratio, exposed.size() * ratio);

    // The characters that reach into the exposed part; they stand in a row, so they are a run.
    std::vector<std::pair<const Placement*, const Sprite*>> placed;
    for (const Placement& character : layout.characters) {
        // Pointers into m_sprites stay good while further calls add entries, because std::map does
        // not move its nodes.
        if (wanted.isEmpty() || layout.area(character).intersects(wanted))
            placed.emplace_back(&character, &sprite(character));
    }
    if (placed.empty())
        return;
    const int first = placed.front().first->whole;
    const int last = placed.back().first->whole + layout.spriteWidth(*placed.back().first);

    // Blurring is linear and the characters do not overlap: the text's shadow is the sum of
    // theirs.
    QImage shadow(last - first, layout.cellHeight, QImage::Format_Alpha8);
    shadow.fill(0);
    for (const auto& [character, glyph] : placed) {
        const int offset = character->whole - first;
        const int cellWidth = std::min(glyph->shadow.width(), shadow.width() - offset);
        for (int y = 0; y < layout.cellHeight; ++y) {
            const uchar* from = glyph->shadow.constScanLine(y);
            uchar* to = shadow.scanLine(y) + offset;
            // Neighbouring margins overlap, so values are added, not copied; 200 + 100 stops at
            // 255, where a plain cast would wrap to 44.
            for (int column = 0; column < cellWidth; ++column)
                to[column] = static_cast<uchar>(std::min(255, to[column] + from[column]));
        }
    }
    QImage shadowPicture = style::shadowFromMask(shadow, m_look.shadowAlpha);
    shadowPicture.setDevicePixelRatio(ratio);
    const QPointF origin((layout.start - layout.margin) / ratio, (layout.top - layout.margin) / ratio);
    // The whole shadow goes down before any ink, or one character's shadow would darken the ink of
    // its neighbour.
    painter.drawImage(origin + QPointF(first / ratio, m_look.shadowDrop), shadowPicture);
    for (const auto& [character, glyph] : placed)
        painter.drawImage(origin + QPointF(character->whole / ratio, 0), glyph->ink);
}

const ReadoutText::Sprite& ReadoutText::sprite(const Placement& placed)
{
    // The advance is not in the key: it follows from the character and the font, and paint()
    // clears the map when the font changes.
    const auto key = std::make_pair(placed.character.unicode(), placed.phase);
    if (const auto found = m_sprites.find(key); found != m_sprites.end())
        return found->second;
    const qreal ratio = m_look.ratio;
    const int margin = static_cast<int>(std::ceil(2 * m_look.blur * ratio));
    const QSize size(static_cast<int>(std::ceil(placed.advance * ratio)) + 2 * margin + 1,
                     static_cast<int>(std::ceil(m_boxHeight * ratio)) + 2 * margin);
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
        const qreal inset = margin / ratio;
        const QRectF cell(inset + static_cast<qreal>(placed.phase) / PHASES / ratio, inset, placed.advance,
                          m_boxHeight);
        p.drawText(cell, Qt::AlignCenter, QString(placed.character));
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
            // The colour's own alpha scales the coverage: 128 with coverage 128 gives 64. The
            // shadow takes the coverage alone.
            ink[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), qAlpha(colour) * alpha / 255));
        }
    }
    style::blurAlpha(sprite.shadow, m_look.blur / 2 * ratio);
    sprite.ink.setDevicePixelRatio(ratio);
    return m_sprites.emplace(key, std::move(sprite)).first->second;
}

}  // namespace budtick::face
