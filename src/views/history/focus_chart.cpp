#include "focus_chart.h"

#include <algorithm>
#include <cmath>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "history_dates.h"
#include "kit/focus_ring.h"
#include "kit/instant_tooltip.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {

using style::ColorRole;

namespace {

constexpr double HOUR = 3600;

// The axis's step: about four lines of whole quarter hours, hours or days.
double axisStep(double top)
{
    static constexpr double STEPS[] = {
        HOUR / 4, HOUR / 2, HOUR, 2 * HOUR, 3 * HOUR, 4 * HOUR, 6 * HOUR, 12 * HOUR, 24 * HOUR, 48 * HOUR, 96 * HOUR,
    };
    for (const double step : STEPS) {
        if (top <= 4 * step)
            return step;
    }
    return std::ceil(top / (4 * 24 * HOUR)) * 24 * HOUR;
}

// The top of the axis for bars up to `most` seconds: a whole number of steps, at least an hour.
double axisTop(double most)
{
    const double top = std::max(most, HOUR);
    const double step = axisStep(top);
    return std::ceil(top / step - 1e-9) * step;
}

QString axisText(double seconds)
{
    if (seconds < HOUR)
        return QStringLiteral("%1 min").arg(std::lround(seconds / 60));
    const double hours = seconds / HOUR;
    return hours == std::floor(hours) ? QStringLiteral("%1 h").arg(std::lround(hours))
                                      : QStringLiteral("%1 h").arg(hours, 0, 'f', 1);
}

// A whole-pixel line's centre, so that a 1 px line covers one row of device pixels.
qreal crisp(qreal y) { return std::floor(y) + 0.5; }

}  // namespace

FocusChart::FocusChart(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    installPaintedTableAccessibility();
    setObjectName(QStringLiteral("focusChart"));
    setAccessibleName(tr("Focus time"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(ANIMATION_MS);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
    QObject::connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        m_from.clear();
        update();
    });
}

QSize FocusChart::sizeHint() const { return {480, HEIGHT}; }

QSize FocusChart::minimumSizeHint() const { return {240, HEIGHT}; }

void FocusChart::setBars(std::vector<Bar> bars, bool animate)
{
    // What is shown now is where the new bars grow from, also in the middle of a change.
    std::vector<Bar> from;
    if (animate && isVisible()) {
        from.reserve(m_bars.size());
        for (std::size_t i = 0; i < m_bars.size(); ++i) {
            Bar shownBar = m_bars[i];
            const bool moving = i < m_from.size();
            shownBar.focusSeconds = shown(moving ? m_from[i].focusSeconds : 0, m_bars[i].focusSeconds);
            shownBar.breakSeconds = shown(moving ? m_from[i].breakSeconds : 0, m_bars[i].breakSeconds);
            if (m_progress >= 1) {
                shownBar.focusSeconds = m_bars[i].focusSeconds;
                shownBar.breakSeconds = m_bars[i].breakSeconds;
            }
            from.push_back(shownBar);
        }
    }
    const double fromScale = shownScale();
    m_bars = std::move(bars);
    double most = m_goalSeconds;
    for (const Bar& bar : m_bars)
        most = std::max(most, bar.focusSeconds + bar.breakSeconds);
    m_scale = axisTop(most);
    if (m_selected >= static_cast<int>(m_bars.size()))
        m_selected = static_cast<int>(m_bars.size()) - 1;
    m_animation->stop();
    if (animate && isVisible()) {
        m_from = std::move(from);
        m_fromScale = fromScale;
        m_progress = 0;
        m_animation->start();
    } else {
        m_from.clear();
        m_progress = 1;
    }
    if (m_hovered)
        showTooltip(m_hovered < static_cast<int>(m_bars.size()) ? m_hovered : std::nullopt);
    else if (m_focusVisible && m_selected >= 0)
        showTooltip(m_selected);
    announceTableChange(this);
    update();
}

void FocusChart::setGoalSeconds(double seconds)
{
    const double goal = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    if (goal == m_goalSeconds)
        return;
    m_goalSeconds = goal;
    setBars(std::vector<Bar>(m_bars), false);
}

bool FocusChart::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

double FocusChart::shown(double from, double to) const { return from + (to - from) * m_progress; }

double FocusChart::shownScale() const { return m_progress >= 1 ? m_scale : shown(m_fromScale, m_scale); }

QRectF FocusChart::plotRect() const
{
    return QRectF(AXIS_WIDTH, TOP_ROOM, std::max(0, width() - AXIS_WIDTH - 4), height() - TOP_ROOM - LABEL_HEIGHT);
}

qreal FocusChart::slotWidth() const
{
    return m_bars.empty() ? 0 : plotRect().width() / static_cast<qreal>(m_bars.size());
}

QRectF FocusChart::barRect(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_bars.size()))
        return {};
    const QRectF plot = plotRect();
    const qreal slot = slotWidth();
    const qreal barWidth = std::max<qreal>(2, std::min<qreal>(MAX_BAR_WIDTH, std::round(slot * 0.62)));
    const auto i = static_cast<std::size_t>(index);
    const bool moving = m_progress < 1 && i < m_from.size();
    const double seconds = m_progress < 1 ? shown(moving ? m_from[i].focusSeconds + m_from[i].breakSeconds : 0,
                                                  m_bars[i].focusSeconds + m_bars[i].breakSeconds)
                                          : m_bars[i].focusSeconds + m_bars[i].breakSeconds;
    const qreal height = plot.height() * std::clamp(seconds / shownScale(), 0.0, 1.0);
    const qreal left = std::round(plot.left() + slot * index + (slot - barWidth) / 2);
    return {left, plot.bottom() - height, barWidth, height};
}

std::optional<qreal> FocusChart::goalLineY() const
{
    if (m_goalSeconds <= 0)
        return std::nullopt;
    const QRectF plot = plotRect();
    return crisp(plot.bottom() - plot.height() * std::clamp(m_goalSeconds / shownScale(), 0.0, 1.0));
}

QString FocusChart::barName(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_bars.size()))
        return {};
    const Bar& bar = m_bars[static_cast<std::size_t>(index)];
    QString text = tr("%1: %2 of focus").arg(bar.name, focusTimeText(bar.focusSeconds));
    if (bar.breakSeconds > 0)
        text += tr(", %1 of breaks").arg(focusTimeText(bar.breakSeconds));
    return text;
}

QString FocusChart::cellName(int row, int /*column*/) const { return barName(row); }

QRect FocusChart::cellRect(int row, int /*column*/) const
{
    const QRectF plot = plotRect();
    const qreal slot = slotWidth();
    return QRectF(plot.left() + slot * row, 0, slot, height()).toAlignedRect();
}

bool FocusChart::isCellCurrent(int row, int /*column*/) const { return row == m_selected; }

QString FocusChart::columnHeader(int /*column*/) const { return tr("Focus time"); }

QString FocusChart::rowHeader(int row) const
{
    return row >= 0 && row < static_cast<int>(m_bars.size()) ? m_bars[static_cast<std::size_t>(row)].name : QString();
}

std::optional<int> FocusChart::barAt(const QPoint& position) const
{
    const QRectF plot = plotRect();
    const qreal slot = slotWidth();
    if (slot <= 0 || position.x() < plot.left() || position.x() >= plot.right())
        return std::nullopt;
    const int index = static_cast<int>((position.x() - plot.left()) / slot);
    return std::clamp(index, 0, static_cast<int>(m_bars.size()) - 1);
}

void FocusChart::showTooltip(std::optional<int> index)
{
    if (!index || *index < 0 || *index >= static_cast<int>(m_bars.size())) {
        if (kit::InstantTooltip* tooltip = kit::InstantTooltip::find(this))
            tooltip->hideFor(this);
        return;
    }
    QRect area = barRect(*index).toAlignedRect();
    area.setTop(std::min(area.top(), static_cast<int>(plotRect().bottom()) - 1));
    if (kit::InstantTooltip* tooltip = kit::InstantTooltip::of(this))
        tooltip->showFor(this, barName(*index), area);
}

void FocusChart::select(int index)
{
    if (m_bars.empty())
        return;
    m_selected = std::clamp(index, 0, static_cast<int>(m_bars.size()) - 1);
    showTooltip(m_selected);
    announceCurrentCell(this, m_selected, 0);
    update();
}

void FocusChart::mouseMoveEvent(QMouseEvent* event)
{
    const std::optional<int> bar = barAt(event->position().toPoint());
    if (bar != m_hovered) {
        m_hovered = bar;
        showTooltip(bar);
        update();
    }
    base::mouseMoveEvent(event);
}

void FocusChart::leaveEvent(QEvent* event)
{
    m_hovered.reset();
    showTooltip(m_focusVisible ? std::optional<int>(m_selected) : std::nullopt);
    update();
    base::leaveEvent(event);
}

void FocusChart::keyPressEvent(QKeyEvent* event)
{
    const int last = static_cast<int>(m_bars.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left:
        select(m_selected - 1);
        break;
    case Qt::Key_Right:
        select(m_selected + 1);
        break;
    case Qt::Key_Home:
        select(0);
        break;
    case Qt::Key_End:
        select(last);
        break;
    default:
        base::keyPressEvent(event);
        return;
    }
    m_focusVisible = true;
    event->accept();
}

void FocusChart::focusInEvent(QFocusEvent* event)
{
    base::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    m_focusVisible = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    if (m_selected < 0) {
        const auto current = std::find_if(m_bars.begin(), m_bars.end(), [](const Bar& bar) { return bar.current; });
        m_selected =
            current != m_bars.end() ? static_cast<int>(current - m_bars.begin()) : static_cast<int>(m_bars.size()) - 1;
    }
    if (m_focusVisible)
        showTooltip(m_selected);
    update();
}

void FocusChart::focusOutEvent(QFocusEvent* event)
{
    base::focusOutEvent(event);
    m_focusVisible = false;
    if (!m_hovered)
        showTooltip(std::nullopt);
    update();
}

void FocusChart::paintEvent(QPaintEvent* /*event*/)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const double scale = shownScale();
    const double step = axisStep(m_scale);

    // The axis: a line per step, its value at the left, the base line darker.
    const QFont small = style::baseFont(11);
    painter.setFont(small);
    for (double value = step; value <= m_scale + 1e-6; value += step) {
        const qreal y = crisp(plot.bottom() - plot.height() * value / scale);
        if (y < plot.top() - 1)
            break;
        painter.setPen(QPen(palette.color(ColorRole::Border), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(palette.color(ColorRole::MutedForeground));
        painter.drawText(QRectF(0, y - 8, AXIS_WIDTH - 8, 16), Qt::AlignRight | Qt::AlignVCenter, axisText(value));
    }
    painter.setPen(QPen(palette.color(ColorRole::Border), 1));
    const qreal base = crisp(plot.bottom());
    painter.drawLine(QPointF(plot.left(), base), QPointF(plot.right(), base));

    // The hovered or picked bar's place, behind it.
    const qreal slot = slotWidth();
    for (const std::optional<int> marked :
         {m_hovered, m_focusVisible ? std::optional<int>(m_selected) : std::nullopt}) {
        if (!marked || *marked < 0 || *marked >= static_cast<int>(m_bars.size()))
            continue;
        const QRectF place(plot.left() + slot * *marked + 1, plot.top(), slot - 2, plot.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(ColorRole::Muted, 0.6));
        painter.drawRoundedRect(place, style::radius::Small, style::radius::Small);
    }

    // The bars: focus at the bottom, breaks above, the top corners rounded.
    bool empty = true;
    for (int i = 0; i < static_cast<int>(m_bars.size()); ++i) {
        const Bar& bar = m_bars[static_cast<std::size_t>(i)];
        const QRectF whole = barRect(i);
        const double total = bar.focusSeconds + bar.breakSeconds;
        if (total > 0)
            empty = false;
        if (whole.height() > 0.25) {
            const qreal radius = std::min<qreal>({4, whole.width() / 2, whole.height()});
            QPainterPath shape;
            shape.addRoundedRect(whole.adjusted(0, 0, 0, radius), radius, radius);
            painter.save();
            painter.setClipRect(QRectF(whole.left(), whole.top(), whole.width(), whole.height()));
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.color(ColorRole::Secondary));
            painter.drawPath(shape);
            const qreal focusHeight = total > 0 ? whole.height() * bar.focusSeconds / total : 0;
            painter.setClipRect(QRectF(whole.left(), whole.bottom() - focusHeight, whole.width(), focusHeight));
            painter.setBrush(palette.color(ColorRole::Primary));
            painter.drawPath(shape);
            painter.restore();
        }
        if (!bar.axisLabel.isEmpty()) {
            QFont font = style::baseFont(11, bar.current ? QFont::DemiBold : QFont::Normal);
            painter.setFont(font);
            painter.setPen(palette.color(bar.current ? ColorRole::Foreground : ColorRole::MutedForeground));
            const qreal centre = plot.left() + slot * (i + 0.5);
            painter.drawText(QRectF(centre - 40, plot.bottom() + 4, 80, LABEL_HEIGHT - 4),
                             Qt::AlignHCenter | Qt::AlignTop, bar.axisLabel);
        }
    }

    if (const std::optional<qreal> goal = goalLineY()) {
        QPen dashed(palette.color(ColorRole::Foreground, 0.55), 1.5);
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        painter.drawLine(QPointF(plot.left(), *goal), QPointF(plot.right(), *goal));
        painter.setFont(style::baseFont(11, QFont::Medium));
        painter.setPen(palette.color(ColorRole::Foreground, 0.75));
        painter.drawText(QRectF(plot.right() - 120, *goal - 18, 118, 16), Qt::AlignRight | Qt::AlignBottom, tr("Goal"));
    }

    if (empty) {
        painter.setFont(style::baseFont(13));
        painter.setPen(palette.color(ColorRole::MutedForeground));
        painter.drawText(plot, Qt::AlignCenter, tr("No focus recorded in this period"));
    }

    // The keyboard's ring around the picked bar's place, as the kit draws its rings.
    if (m_focusVisible && m_selected >= 0 && m_selected < static_cast<int>(m_bars.size())) {
        const qreal half = kit::FocusRing::WIDTH / 2.0;
        const QRectF place(plot.left() + slot * m_selected + 1, plot.top(), slot - 2, plot.height());
        painter.setPen(QPen(palette.color(ColorRole::Ring, 0.5), kit::FocusRing::WIDTH));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(place.adjusted(half, half, -half, -half), style::radius::Small, style::radius::Small);
    }
}

}  // namespace budtick::views
