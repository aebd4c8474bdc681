#include "progress_dots.h"

#include <QPainter>
#include <QVariantAnimation>

#include "kit/instant_tooltip.h"
#include "sync/palette.h"

namespace budtick::views {

using sync::ColorRole;

namespace {

constexpr int STRIP_PADDING_X = 16;
constexpr int STRIP_PADDING_Y = 8;
constexpr int DOT_BOX = 24;  // room for the active dot's scale and shadow

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

ProgressDots::ProgressDots(QWidget* parent)
    : QWidget(parent)
    , m_sessions(std::make_shared<const std::vector<core::Session>>())
{
    setObjectName("ProgressDots");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ProgressDots::setSessions(const core::SessionList& sessions)
{
    // The store hands out a new list for every change of the plan; the same list means no change.
    if (sessions == m_sessions)
        return;
    m_sessions = sessions;
    while (m_dots.size() > m_sessions->size()) {
        delete m_dots.back();
        m_dots.pop_back();
    }
    while (m_dots.size() < m_sessions->size()) {
        auto* dot = new ProgressDot(this);
        dot->show();
        m_dots.push_back(dot);
    }
    for (std::size_t i = 0; i < m_dots.size(); ++i)
        m_dots[i]->setSession((*m_sessions)[i]);
    setVisible(!m_sessions->empty());
    updateGeometry();
    layoutDots();
    update();
}

bool ProgressDots::isConnectorFilled(std::size_t connector) const
{
    return connector + 1 < m_sessions->size() && (*m_sessions)[connector + 1].status == core::session_status::Done;
}

int ProgressDots::maxStripWidth() const
{
    const QWidget* w = window();
    return w && w->width() < 480 ? 300 : 400;
}

int ProgressDots::connectorWidth() const
{
    const int count = static_cast<int>(m_sessions->size());
    if (count < 2)
        return CONNECTOR_WIDTH;
    const int room = qMin(width(), maxStripWidth()) - 2 * STRIP_PADDING_X - count * DOT_SIZE;
    return qBound(2, room / (count - 1), CONNECTOR_WIDTH);
}

QSize ProgressDots::sizeHint() const
{
    const int count = static_cast<int>(m_sessions->size());
    const int row = count * DOT_SIZE + qMax(0, count - 1) * CONNECTOR_WIDTH;
    return {qMin(row + 2 * STRIP_PADDING_X, maxStripWidth()), DOT_SIZE + 2 * STRIP_PADDING_Y + 12};
}

void ProgressDots::resizeEvent(QResizeEvent* event)
{
    base::resizeEvent(event);
    layoutDots();
}

void ProgressDots::layoutDots()
{
    const int count = static_cast<int>(m_dots.size());
    const int gap = connectorWidth();
    const int row = count * DOT_SIZE + qMax(0, count - 1) * gap;
    int x = (width() - row) / 2;
    const int centreY = height() / 2;
    for (ProgressDot* dot : m_dots) {
        dot->setGeometry(x + DOT_SIZE / 2 - DOT_BOX / 2, centreY - DOT_BOX / 2, DOT_BOX, DOT_BOX);
        x += DOT_SIZE + gap;
    }
}

void ProgressDots::paintEvent(QPaintEvent*)
{
    if (m_sessions->empty())
        return;
    const sync::Palette& palette = sync::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const int count = static_cast<int>(m_sessions->size());
    const int gap = connectorWidth();
    const int row = count * DOT_SIZE + (count - 1) * gap;
    const qreal stripWidth = row + 2 * STRIP_PADDING_X;
    const qreal stripHeight = DOT_SIZE + 2 * STRIP_PADDING_Y;
    const QRectF strip((width() - stripWidth) / 2, (height() - stripHeight) / 2, stripWidth, stripHeight);

    // A medium drop shadow under the strip.
    painter.setPen(Qt::NoPen);
    for (int layer = 1; layer <= 3; ++layer) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(strip.adjusted(-layer, -layer + 2, layer, layer + 2), stripHeight / 2 + layer,
                                stripHeight / 2 + layer);
    }
    painter.setBrush(palette.color(ColorRole::Muted, 0.4));
    painter.drawRoundedRect(strip, stripHeight / 2, stripHeight / 2);

    // Connectors, beneath the dots.
    qreal x = (width() - row) / 2.0 + DOT_SIZE;
    const qreal y = height() / 2.0 - CONNECTOR_HEIGHT / 2.0;
    for (int i = 0; i + 1 < count; ++i) {
        painter.setBrush(palette.color(isConnectorFilled(static_cast<std::size_t>(i)) ? ColorRole::Primary : ColorRole::Border));
        painter.drawRect(QRectF(x, y, gap, CONNECTOR_HEIGHT));
        x += gap + DOT_SIZE;
    }
}

ProgressDot::ProgressDot(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(300);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
}

ProgressDot::Look ProgressDot::lookFor(const std::string& status)
{
    if (status == core::session_status::Done)
        return {1, 0};
    if (status == core::session_status::Active)
        return {0, 1};
    return {0, 0};
}

void ProgressDot::setSession(const core::Session& session)
{
    const QString label = QString::fromStdString(core::capitalizeFirst(session.type));
    if (label != m_label) {
        m_label = label;
        setInstantTooltip(this, label);
    }
    if (session.status == m_status)
        return;
    const bool first = m_status.empty();
    // Start from wherever the look stands now, so a quick second change does not jump.
    const Look current{m_from.done + (m_to.done - m_from.done) * m_progress,
                       m_from.active + (m_to.active - m_from.active) * m_progress};
    m_status = session.status;
    m_from = first ? lookFor(m_status) : current;
    m_to = lookFor(m_status);
    m_animation->stop();
    if (first || !isVisible()) {
        m_progress = 1;
        update();
    } else {
        m_progress = 0;
        m_animation->start();
    }
}

QSize ProgressDot::sizeHint() const { return {DOT_BOX, DOT_BOX}; }

void ProgressDot::paintEvent(QPaintEvent*)
{
    const sync::Palette& palette = sync::paletteOf(this);
    const double done = m_from.done + (m_to.done - m_from.done) * m_progress;
    const double active = m_from.active + (m_to.active - m_from.active) * m_progress;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal scale = 1 + 0.1 * active;
    painter.scale(scale, scale);
    const qreal r = ProgressDots::DOT_SIZE / 2.0;

    if (active > 0) {
        // A large soft shadow under the active dot.
        painter.setPen(Qt::NoPen);
        for (int layer = 3; layer >= 1; --layer) {
            painter.setBrush(QColor(0, 0, 0, qRound(14 * active / layer)));
            painter.drawEllipse(QPointF(0, 1.5), r + layer, r + layer);
        }
    }
    const QColor upcoming = palette.color(ColorRole::Muted);
    const QColor fill = mix(mix(upcoming, palette.color(ColorRole::Background), active), palette.color(ColorRole::Primary), done);
    painter.setBrush(fill);
    QColor border = palette.color(ColorRole::Border);
    border.setAlphaF(static_cast<float>(1 - done));
    painter.setPen(QPen(border, 1));
    painter.drawEllipse(QPointF(0, 0), r - 0.5, r - 0.5);
    if (active > 0) {
        QColor ring = palette.color(ColorRole::Foreground);
        ring.setAlphaF(static_cast<float>(active));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 1));
        painter.drawEllipse(QPointF(0, 0), r + 0.5, r + 0.5);
    }
}

}  // namespace budtick::views
