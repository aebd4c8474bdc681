#include "timer_display.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "core/model.h"
#include "core/time_text.h"
#include "plan_measure.h"
#include "style/palette.h"
#include "style/shadow.h"
#include "style/typography.h"
#include "timer_ticks.h"

namespace budtick::face {

using style::BoxShadow;
using style::ColorRole;
using style::paintBoxShadow;

const QString TimerDisplay::EMPTY_PLAN_TEXT =
    QStringLiteral("No sessions configured yet. Create your first session to get started!");

namespace {

// The small drop shadow of the readout's box and pill: two soft shadows, black at 10 %.
constexpr std::initializer_list<BoxShadow> SMALL_SHADOW = {{1, 3, 0, 0.1}, {1, 2, -1, 0.1}};
// Drop and blur are fractions of the face's width: a 400 px face gets a drop of 3.2 px and a blur
// of 8 px.
constexpr double TEXT_SHADOW_DROP = 0.008;
constexpr double TEXT_SHADOW_BLUR = 0.02;
constexpr double TEXT_SHADOW_ALPHA = 0.2;

// The face's inner square, which the plant fills, in whole pixels.
QRect innerSquareOf(const QRectF& face)
{
    const qreal inset = face.width() * (1 - TimerDisplay::INNER_SQUARE) / 2;
    return face.adjusted(inset, inset, -inset, -inset).toAlignedRect();
}

// Room around the readout's box for its shadow and the digits' shadows.
qreal readoutMargin(qreal faceWidth) { return std::max<qreal>(12, 4 + faceWidth * 0.03); }

}  // namespace

TimerDisplay::TimerDisplay(AnimationPlayerFactory playerFactory, QWidget* parent)
    : QWidget(parent)
    , m_plant(std::move(playerFactory))
{
    setObjectName("TimerDisplay");
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_plant.setRepaintHandler([this] { plantChanged(); });
    setAccessibleName(QStringLiteral("Timer"));
    updateAccessibleText();
}

void TimerDisplay::setState(const FaceState& state)
{
    const bool emptinessChanged = state.sessions->empty() != m_state.sessions->empty();
    // A tick changes only the time left; then only the readout needs drawing again.
    const bool onlyTimeChanged = !emptinessChanged && state.sessions == m_state.sessions && state.type == m_state.type
        && state.status == m_state.status && state.sessionLength == m_state.sessionLength
        && state.activeSessionIndex == m_state.activeSessionIndex
        && (state.plant ? state.plant->id : std::string()) == (m_state.plant ? m_state.plant->id : std::string());
    const QString oldLabel = typeLabel();
    const QString oldTime = timeText();
    if (state.sessions != m_state.sessions)
        m_finished = measureOf(state.sessions)->finished;
    m_state = state;
    updateAccessibleText();
    if (emptinessChanged)
        updateGeometry();
    // A minimised or covered window shows nothing: the face and its plant catch up when it is
    // drawn next, which is at once when it can be seen again (it is marked for drawing whole).
    if (isVisible() && unseen()) {
        if (!std::exchange(m_behind, true))
            update();
        return;
    }
    if (std::exchange(m_behind, false)) {
        m_plant.update(m_state);
        update();
        return;
    }
    m_plant.update(m_state);
    if (!onlyTimeChanged)
        update();
    else if (timeText() != oldTime)
        update(readoutChange(oldLabel, oldTime));
}

void TimerDisplay::plantChanged()
{
    const QRect inner = innerSquareOf(faceRect());
    // Unseen, the square is marked; its picture is drawn when it can be seen.
    if (!isVisible() || m_behind || unseen()) {
        update(inner);
        return;
    }
    // A step of a growing plant changes a few hundred pixels at its tips: only those are drawn
    // again and sent to the display, and the picture under the digits is drawn again only where
    // it holds some of them.
    const qint64 before = m_plant.shownKey();
    const QRect changed = m_plant.redraw(inner, devicePixelRatioF());
    if (m_readoutGroundKey && m_readoutGroundKey->plantFrame == before) {
        m_readoutGroundKey->plantFrame = m_plant.shownKey();
        m_readoutGroundStale |= changed.intersected(m_readoutGroundArea.toAlignedRect());
    }
    update(changed);
}

bool TimerDisplay::unseen() const { return !updatesEnabled() || window()->isMinimized(); }

QRect TimerDisplay::readoutChange(const QString& oldLabel, const QString& oldTime) const
{
    const QString label = typeLabel();
    const QString time = timeText();
    if (!oldTime.isEmpty() && !time.isEmpty() && label == oldLabel) {
        const QRectF face = faceRect();
        const ReadoutLayout was = layoutReadout(face, oldLabel, oldTime);
        const ReadoutLayout is = layoutReadout(face, label, time);
        // The box stays: only the digits that change, with their shadows.
        if (was.box == is.box)
            return m_readoutText.changedArea(is.time, oldTime, time, timeLook(face.width())).toAlignedRect();
    }
    return readoutDirtyRect(oldLabel, oldTime).united(readoutDirtyRect(label, time));
}

QRect TimerDisplay::readoutDirtyRect(const QString& label, const QString& time) const
{
    if (time.isEmpty())
        return {};
    const qreal margin = readoutMargin(faceRect().width());
    return layoutReadout(faceRect(), label, time).box.adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

QRectF TimerDisplay::readoutBox() const
{
    const QString time = timeText();
    return time.isEmpty() ? QRectF() : layoutReadout(faceRect(), typeLabel(), time).box;
}

QString TimerDisplay::typeLabel() const
{
    // timeText() has the same condition, so both are hidden together. The label can also be empty
    // by itself, when the type is, and layoutReadout() then leaves out the pill.
    if (isEmptyPlan() || m_finished)
        return {};
    return QString::fromStdString(core::capitalizeFirst(m_state.type));
}

QString TimerDisplay::timeText() const
{
    if (isEmptyPlan() || m_finished)
        return {};
    return QString::fromStdString(core::formatTimeLeft(m_state.timeLeft));
}

// Reads m_state and m_finished, so it has to run after both are set. Trimming takes off the
// leading space that an empty label would leave before the time.
void TimerDisplay::updateAccessibleText()
{
    if (isEmptyPlan())
        setAccessibleDescription(EMPTY_PLAN_TEXT);
    else if (m_finished)
        setAccessibleDescription(QStringLiteral("Plan complete"));
    else
        setAccessibleDescription((typeLabel() + ' ' + timeText()).trimmed());
}

int TimerDisplay::heightForWidth(int width) const
{
    // A layout may offer more width than the face takes; the face stays a square of at most its
    // maximum width.
    width = qMin(width, maximumWidth());
    // Three lines of text give 3 * 20 + 8 = 68 px. The width is kept at 1 or more for the line
    // breaking.
    if (isEmptyPlan())
        return static_cast<int>(emptyPlanLines(qMax(1, width)).size()) * EMPTY_PLAN_LINE + 8;
    return width;
}

QSize TimerDisplay::sizeHint() const { return {400, heightForWidth(400)}; }

QSize TimerDisplay::minimumSizeHint() const { return {120, isEmptyPlan() ? heightForWidth(120) : 120}; }

QRectF TimerDisplay::faceRect() const
{
    // On whole pixels, so the plant and the readout's picture are copied, never resampled.
    const int side = qMin(width(), height());
    // The face sits at the top and is centred across: a widget of 501 by 400 gets a 400 px face at
    // x 50.
    return {static_cast<qreal>((width() - side) / 2), 0, static_cast<qreal>(side), static_cast<qreal>(side)};
}

void TimerDisplay::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        m_readoutGroundKey.reset();
    base::changeEvent(event);
}

void TimerDisplay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // No smooth pixmap transform: the dial, the plant and the shadows are pictures made at this
    // size and ratio, copied pixel for pixel. With it set, Qt's raster engine takes its general
    // path for every copy and splits it across worker threads, which costs more than the copy.
    if (isEmptyPlan()) {
        paintEmptyPlan(painter);
        return;
    }
    const QRectF face = faceRect();
    // States taken while the window could not be seen.
    if (std::exchange(m_behind, false))
        m_plant.update(m_state);
    // A tick exposes only the readout's digits, which the picture under them covers.
    const QRect exposed = event->rect();
    if (m_finished) {
        paintDial(painter, face, exposed);
        m_plant.paint(painter, innerSquareOf(face), exposed);
    } else {
        paintWithReadout(painter, face, exposed);
    }
    // The dial's picture is kept while the plant plays, which draws the face's middle at the
    // display's rate; at rest a tick needs only the readout's picture.
    if (!m_plant.player() || !m_plant.player()->isPlaying())
        releaseDial();
}

QStringList TimerDisplay::emptyPlanLines(int width) const
{
    // The font has to be the one paintEmptyPlan() draws with, or the lines would break at the
    // wrong words.
    QTextLayout layout(EMPTY_PLAN_TEXT, style::baseFont(EMPTY_PLAN_FONT));
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what decides where the line ends, so it comes before the line's
        // start and length are read.
        line.setLineWidth(width);
        lines.append(EMPTY_PLAN_TEXT.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void TimerDisplay::paintEmptyPlan(QPainter& painter)
{
    const style::Palette& palette = style::paletteOf(this);
    painter.setPen(palette.color(ColorRole::MutedForeground));
    painter.setFont(style::baseFont(EMPTY_PLAN_FONT));
    // 14 px type on 20 px lines, the block centred both ways.
    const QStringList lines = emptyPlanLines(width());
    const int blockHeight = static_cast<int>(lines.size()) * EMPTY_PLAN_LINE;
    // Two lines in a height of 400 start at (400 - 40) / 2 = 180 and 200. A block taller than the
    // widget starts above it and loses as much at the top as at the bottom.
    int y = (height() - blockHeight) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(0, y, width(), EMPTY_PLAN_LINE), Qt::AlignCenter, line);
        y += EMPTY_PLAN_LINE;
    }
}

void TimerDisplay::paintDial(QPainter& painter, const QRectF& face, const QRect& exposed)
{
    const QRect target = exposed.intersected(face.toRect());
    if (target.isEmpty())
        return;
    // Drawn whole into a picture and copied from it, so that its pixels are the same however much
    // of it is drawn.
    const style::Palette& palette = style::paletteOf(this);
    const qreal ratio = devicePixelRatioF();
    const DialKey key{face.width(), ratio, &palette};
    if (m_dial.isNull() || key != m_dialKey) {
        releaseDial();
        const QSize pixels = (face.size() * ratio).toSize();
        const auto bytesPerLine = static_cast<std::size_t>(pixels.width()) * 4;
        m_dialPixels = std::make_unique<MappedPixels>(bytesPerLine * static_cast<std::size_t>(pixels.height()),
                                                      MappedPixels::Use::FOR_PLAYING);
        QImage dial = m_dialPixels->data()
            ? QImage(m_dialPixels->data(), pixels.width(), pixels.height(), static_cast<qsizetype>(bytesPerLine),
                     QImage::Format_ARGB32_Premultiplied)
            : QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (!m_dialPixels->data())
            dial.fill(Qt::transparent);
        dial.setDevicePixelRatio(ratio);
        QPainter p(&dial);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF square(0, 0, face.width(), face.height());
        const qreal ring = face.width() * RING_WIDTH;
        p.setPen(Qt::NoPen);
        p.setBrush(palette.color(ColorRole::Primary));
        p.drawEllipse(square);
        p.setBrush(palette.color(ColorRole::Card));
        p.drawEllipse(square.adjusted(ring, ring, -ring, -ring));
        const qreal inset = face.width() * (1 - INNER_SQUARE) / 2;
        TimerTicks::paint(p, square.adjusted(inset, inset, -inset, -inset), palette);
        p.end();
        m_dial = dial;
        m_dialKey = key;
    }
    const QRectF source = QRectF(target.translated(-face.topLeft().toPoint()));
    painter.drawImage(QRectF(target), m_dial, QRectF(source.topLeft() * ratio, source.size() * ratio));
}

void TimerDisplay::releaseDial()
{
    m_dial = QImage();
    m_dialPixels.reset();
}

TimerDisplay::ReadoutLayout TimerDisplay::layoutReadout(const QRectF& face, const QString& label,
                                                        const QString& time) const
{
    const qreal w = face.width();
    fontsFor(w);
    const auto measureLabel = [this](const QString& text) {
        for (const Measured& measured : m_measured) {
            if (measured.text == text)
                return measured.width;
        }
        const qreal width = m_labelMetrics->horizontalAdvance(text);
        m_measured[m_nextMeasured++ % m_measured.size()] = {text, width};
        return width;
    };

    const qreal timeWidth = m_readoutText.width(m_digitFont, time);
    const qreal timeHeight = w * DIGIT_SIZE;  // line height equals the size
    const qreal pillHeight = w * PILL_HEIGHT;
    const qreal pillWidth = label.isEmpty() ? 0 : measureLabel(label) + 2 * w * 0.03;
    const qreal gap = label.isEmpty() ? 0 : w * 0.02;
    const qreal boxWidth = qMax(timeWidth, pillWidth) + 2 * w * 0.08;
    const qreal boxHeight = (label.isEmpty() ? 0 : pillHeight) + gap + timeHeight + 2 * w * 0.04;

    ReadoutLayout layout;
    layout.box = QRectF(face.center().x() - boxWidth / 2, face.center().y() - boxHeight / 2, boxWidth, boxHeight);
    qreal y = layout.box.top() + w * 0.04;
    if (!label.isEmpty()) {
        layout.pill = QRectF(face.center().x() - pillWidth / 2, y, pillWidth, pillHeight);
        y += pillHeight + gap;
    }
    layout.time = QRectF(layout.box.left(), y, layout.box.width(), timeHeight);
    return layout;
}

void TimerDisplay::prepareReadoutGround(const QRectF& face, const ReadoutLayout& layout, const QString& label)
{
    const style::Palette& palette = style::paletteOf(this);
    const qreal ratio = devicePixelRatioF();
    const qreal faceWidth = face.width();
    const QRect inner = innerSquareOf(face);
    const ReadoutGroundKey key{face, layout.box, layout.pill, ratio, &palette, label, m_plant.frameKey(inner, ratio)};
    // The same picture, but for where the plant has stepped since.
    const QRect stale = std::exchange(m_readoutGroundStale, {});
    if (key == m_readoutGroundKey && stale.isEmpty())
        return;
    const bool whole = key != m_readoutGroundKey;
    if (whole) {
        // Room for the shadows around the box and the digits' own; the picture's corner on a
        // whole device pixel, so that every layer is copied into it pixel for pixel.
        const qreal margin = readoutMargin(faceWidth);
        const QPointF origin(std::floor((layout.box.left() - margin) * ratio) / ratio,
                             std::floor((layout.box.top() - margin) * ratio) / ratio);
        const QPointF end = layout.box.bottomRight() + QPointF(margin, margin);
        const QSize pixels = (QSizeF(end.x() - origin.x(), end.y() - origin.y()) * ratio).toSize() + QSize(1, 1);
        m_readoutGroundArea = QRectF(origin, QSizeF(pixels) / ratio);
        if (m_readoutGround.size() != pixels)
            m_readoutGround = QPixmap(pixels);
        m_readoutGround.setDevicePixelRatio(ratio);
        m_readoutGround.fill(Qt::transparent);
    }
    QPainter p(&m_readoutGround);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-m_readoutGroundArea.topLeft());
    const QRect area = whole ? m_readoutGroundArea.toAlignedRect() : stale;
    if (!whole) {
        // Every layer is drawn again within the part, over nothing.
        p.setClipRect(area);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    paintDial(p, face, area);
    m_plant.paint(p, inner, area);
    const qreal radius = faceWidth * 0.02;
    paintBoxShadow(p, layout.box, radius, SMALL_SHADOW);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.color(ColorRole::Muted, 0.4));
    p.drawRoundedRect(layout.box, radius, radius);
    if (!label.isEmpty()) {
        const qreal pillRadius = layout.pill.height() / 2;
        paintBoxShadow(p, layout.pill, pillRadius, SMALL_SHADOW);
        p.setBrush(palette.color(ColorRole::Card));
        p.setPen(QPen(palette.color(ColorRole::Border), 1));
        p.drawRoundedRect(layout.pill.adjusted(0.5, 0.5, -0.5, -0.5), pillRadius, pillRadius);
        p.setFont(style::baseFont(faceWidth * 0.065));
        p.setPen(palette.color(ColorRole::MutedForeground));
        p.drawText(layout.pill, Qt::AlignCenter, label);
    }
    p.end();
    m_readoutGroundKey = key;
}

void TimerDisplay::fontsFor(qreal faceWidth) const
{
    if (faceWidth == m_metricsFaceWidth && m_labelMetrics)
        return;
    m_digitFont = style::monoFont(faceWidth * DIGIT_SIZE, QFont::Medium);
    m_labelMetrics.emplace(style::baseFont(faceWidth * 0.065));
    m_metricsFaceWidth = faceWidth;
    m_measured.fill({});
}

ReadoutText::Look TimerDisplay::timeLook(qreal faceWidth) const
{
    fontsFor(faceWidth);
    // The digits' shadow: 0.8 % down, blurred 2 %, black at 20 %.
    return {m_digitFont,
            style::paletteOf(this).color(ColorRole::Foreground),
            faceWidth * TEXT_SHADOW_BLUR,
            TEXT_SHADOW_ALPHA,
            faceWidth * TEXT_SHADOW_DROP,
            devicePixelRatioF()};
}

void TimerDisplay::paintWithReadout(QPainter& painter, const QRectF& face, const QRect& exposed)
{
    const qreal w = face.width();
    const QString label = typeLabel();
    const QString time = timeText();
    const ReadoutLayout layout = layoutReadout(face, label, time);
    prepareReadoutGround(face, layout, label);
    // A tick's digits lie inside the picture, which holds the dial and the plant under them.
    if (!m_readoutGroundArea.contains(QRectF(exposed))) {
        paintDial(painter, face, exposed);
        m_plant.paint(painter, innerSquareOf(face), exposed);
    }
    painter.drawPixmap(m_readoutGroundArea.topLeft(), m_readoutGround);
    m_readoutText.paint(painter, layout.time, time, timeLook(w), exposed);
}

}  // namespace budtick::face
