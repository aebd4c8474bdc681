#include "duration_field.h"

#include <cmath>

#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTimer>

#include "core/json_text.h"
#include "kit/focus_ring.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {
namespace {

constexpr qreal RADIUS = style::radius::Medium;
constexpr int TEXT_INSET = 8;

std::optional<double> parse(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString format(double minutes)
{
    return std::isnan(minutes) ? QString() : QString::fromStdString(core::formatNumber(minutes));
}

}  // namespace

DurationField::DurationField(QWidget* parent)
    : base(parent)
    , m_edit(new QLineEdit(this))
    , m_repeat(new QTimer(this))
{
    setFixedSize(WIDTH, HEIGHT);
    setMouseTracking(true);
    connect(m_repeat, &QTimer::timeout, this, [this] {
        m_repeat->setInterval(REPEAT_INTERVAL_MS);
        step(m_heldArrow);
    });
    // No focus proxy: the list chains the entry itself into the window's Tab order, and a field
    // left behind where its card was made would otherwise take Tab into the cards from there.
    m_edit->setFrame(false);
    m_edit->setFont(style::baseFont(14));
    m_edit->setPlaceholderText(QStringLiteral("min"));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The box is ours: the entry draws only its text and cursor. Only Base is set here, so the
    // text colours still come from the window's theme.
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
    m_edit->setTextMargins(0, 0, 0, 0);
    // No validator: what is typed stays as typed ("1e309" is not quietly made "1309"); text that
    // is not a finite number counts as an empty field, which the plan reads as 0.1 min.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { Q_EMIT valueEdited(parse(text)); });
}

QSize DurationField::sizeHint() const { return {WIDTH, HEIGHT}; }

void DurationField::setValue(double minutes)
{
    const std::optional<double> shown = value();
    if (std::isnan(minutes) ? !shown : (shown && *shown == minutes))
        return;
    m_edit->setText(format(minutes));
}

std::optional<double> DurationField::value() const { return parse(m_edit->text()); }

double DurationField::stepped(std::optional<double> value, int direction)
{
    constexpr double minimum = 1;
    if (!value)
        return minimum;
    const double v = *value;
    // Steps count from the minimum; a value between steps moves to the next one in the direction.
    const bool onStep = std::floor(v - minimum) == v - minimum;
    double next = direction > 0 ? (onStep ? v + 1 : std::ceil(v)) : (onStep ? v - 1 : std::floor(v));
    if (next < minimum)
        next = minimum;
    // A step never moves against its direction (down from 0.5 stays at 0.5).
    if ((direction > 0 && next < v) || (direction < 0 && next > v))
        return v;
    return next;
}

void DurationField::step(int direction)
{
    const std::optional<double> before = value();
    const double next = stepped(before, direction);
    if (before && *before == next)
        return;
    m_edit->setText(format(next));
    Q_EMIT valueEdited(next);
}

QRectF DurationField::arrowRect(int direction) const
{
    const qreal half = (height() - 4) / 2.0;
    const qreal x = width() - ARROW_WIDTH - 3;
    return direction > 0 ? QRectF(x, 2, ARROW_WIDTH, half) : QRectF(x, 2 + half, ARROW_WIDTH, half);
}

void DurationField::resizeEvent(QResizeEvent* event)
{
    base::resizeEvent(event);
    m_edit->setGeometry(TEXT_INSET, 1, width() - TEXT_INSET - ARROW_WIDTH - 4, height() - 2);
}

void DurationField::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    if (!isEnabled())
        painter.setOpacity(0.5);

    painter.setPen(QPen(palette.color(focused ? ColorRole::Ring : ColorRole::Input), 1));
    painter.setBrush(palette.color(ColorRole::Input, 0.3));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), RADIUS - 0.5, RADIUS - 0.5);

    // The spin arrows show while the pointer is over the field or it has focus, as on the web.
    if (!(m_hovered || focused))
        return;
    painter.setBrush(Qt::NoBrush);
    for (const int direction : {1, -1}) {
        const QRectF box = arrowRect(direction);
        const bool hot = direction == m_hoveredArrow;
        if (hot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.color(ColorRole::Accent));
            painter.drawRoundedRect(box.adjusted(-1, 0, 1, 0), 3, 3);
            painter.setBrush(Qt::NoBrush);
        }
        painter.setPen(QPen(palette.color(hot ? ColorRole::AccentForeground : ColorRole::MutedForeground), 1.5,
                            Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = box.center() + QPointF(0, direction > 0 ? 1 : -1);
        const qreal dy = direction > 0 ? 2 : -2;
        QPainterPath chevron;
        chevron.moveTo(c.x() - 3.5, c.y() + dy);
        chevron.lineTo(c.x(), c.y() - dy);
        chevron.lineTo(c.x() + 3.5, c.y() + dy);
        painter.drawPath(chevron);
    }
}

int DurationField::arrowAt(const QPointF& position) const
{
    for (const int direction : {1, -1}) {
        if (arrowRect(direction).adjusted(-2, 0, 3, 0).contains(position))
            return direction;
    }
    return 0;
}

void DurationField::mousePressEvent(QMouseEvent* event)
{
    m_edit->setFocus(Qt::MouseFocusReason);
    const int arrow = event->button() == Qt::LeftButton ? arrowAt(event->position()) : 0;
    if (arrow == 0) {
        base::mousePressEvent(event);
        return;
    }
    event->accept();
    step(arrow);
    m_heldArrow = arrow;
    m_repeat->start(REPEAT_DELAY_MS);
}

void DurationField::mouseMoveEvent(QMouseEvent* event)
{
    const int arrow = arrowAt(event->position());
    if (arrow != m_hoveredArrow) {
        m_hoveredArrow = arrow;
        update();
    }
    // Sliding off the held arrow pauses the repeat, as a spin box does.
    if (m_heldArrow != 0 && arrow != m_heldArrow)
        m_repeat->stop();
    base::mouseMoveEvent(event);
}

void DurationField::mouseReleaseEvent(QMouseEvent* event)
{
    m_repeat->stop();
    m_heldArrow = 0;
    base::mouseReleaseEvent(event);
}

void DurationField::enterEvent(QEnterEvent* event)
{
    base::enterEvent(event);
    m_hovered = true;
    update();
}

void DurationField::leaveEvent(QEvent* event)
{
    base::leaveEvent(event);
    m_hovered = false;
    m_hoveredArrow = 0;
    update();
}

bool DurationField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
                step(key->key() == Qt::Key_Up ? 1 : -1);
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // The ring shows for any focus, as a text field's does.
            if (!m_ring)
                m_ring = new kit::FocusRing(this, RADIUS);
            m_ring->setActive(event->type() == QEvent::FocusIn);
            update();
            break;
        default:
            break;
        }
    }
    return base::eventFilter(watched, event);
}

}  // namespace budtick::views
