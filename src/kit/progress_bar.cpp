/*
 * Paints a track that is either filled to a known fraction or crossed by a moving segment, and
 * reports the same state to assistive technology. setFraction() stores the value, then
 * followState() brings the accessible name and the sweep animation into line; show and hide events
 * call it too, so the sweep does not run unseen. The accessible interface holds no value of its
 * own and asks the widget for its percent.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "style/palette.h"

namespace budtick::kit {
namespace {

class AccessibleProgressBar final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleProgressBar(ProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the value interface is a second base class at its own address inside
        // the object, and the void* must point at that part.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    [[nodiscard]] QVariant currentValue() const override
    {
        // An invalid QVariant stands for an unknown share, which a 0 would misreport as no
        // progress.
        const std::optional<int> percent = bar()->percent();
        return percent ? QVariant(*percent) : QVariant();
    }
    void setCurrentValue(const QVariant& /*value*/) override {}  // it shows progress; nobody sets it
    [[nodiscard]] QVariant maximumValue() const override { return 100; }
    [[nodiscard]] QVariant minimumValue() const override { return 0; }
    [[nodiscard]] QVariant minimumStepSize() const override { return 1; }

private:
    [[nodiscard]] ProgressBar* bar() const { return static_cast<ProgressBar*>(widget()); }
};

QAccessibleInterface* progressBarFactory(const QString& className, QObject* object)
{
    // The name must match the class's full name in its meta-object, namespace included. A null
    // result tells Qt that this factory does not serve the class.
    if (className == QLatin1String("budtick::kit::ProgressBar"))
        return new AccessibleProgressBar(static_cast<ProgressBar*>(object));
    return nullptr;
}

}  // namespace

ProgressBar::ProgressBar(const QString& label, QWidget* parent)
    : base(parent)
    , m_label(label)
    , m_sweep(new QVariantAnimation(this))
{
    // A function-local static runs its initialiser once, so any number of bars installs the
    // factory a single time.
    static const bool accessible = [] {
        QAccessible::installFactory(progressBarFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sweep->setObjectName(QStringLiteral("sweep"));
    m_sweep->setDuration(SWEEP_MS);
    // From -0.3 to 1 the segment starts just outside the left end and finishes just outside the
    // right.
    m_sweep->setStartValue(-SWEEP_LENGTH);
    m_sweep->setEndValue(1.0);
    m_sweep->setEasingCurve(QEasingCurve::InOutCubic);
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_sweepPosition = value.toReal();
        update();
    });
    followState();
}

void ProgressBar::setFraction(std::optional<qreal> fraction)
{
    if (fraction)
        fraction = std::clamp<qreal>(*fraction, 0, 1);
    if (fraction == m_fraction)
        return;
    // Taken before the change, so a step within one percent, such as 0.451 to 0.459, repaints but
    // sends no accessibility event. followState() runs before that event, so the name is already
    // current when it is sent.
    const std::optional<int> before = percent();
    m_fraction = fraction;
    followState();
    if (percent() != before && QAccessible::isActive() && percent()) {
        QAccessibleValueChangeEvent event(this, *percent());
        QAccessible::updateAccessibility(&event);
    }
    update();
}

std::optional<int> ProgressBar::percent() const
{
    if (!m_fraction)
        return std::nullopt;
    // The small addend makes up for binary rounding: 0.29 * 100 comes out just below 29 and would
    // otherwise floor to 28.
    return static_cast<int>(std::floor(*m_fraction * 100 + 1e-9));
}

bool ProgressBar::isSweeping() const { return m_sweep->state() == QAbstractAnimation::Running; }

// The name follows the value; the sweep runs only while it is seen and there is no value.
void ProgressBar::followState()
{
    const std::optional<int> done = percent();
    const QString name = done ? QStringLiteral("%1: %2 %").arg(m_label).arg(*done) : m_label;
    if (accessibleName() != name)
        setAccessibleName(name);
    const bool sweep = !m_fraction && isVisible();
    if (sweep && !isSweeping())
        m_sweep->start();
    else if (!sweep && isSweeping())
        m_sweep->stop();
}

QSize ProgressBar::sizeHint() const { return {200, TRACK_HEIGHT}; }

QSize ProgressBar::minimumSizeHint() const { return {4 * TRACK_HEIGHT, TRACK_HEIGHT}; }

void ProgressBar::paintEvent(QPaintEvent* /*event*/)
{
    using style::ColorRole;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - TRACK_HEIGHT) / 2.0, width(), TRACK_HEIGHT);
    const qreal radius = TRACK_HEIGHT / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(ColorRole::Muted));
    painter.drawRoundedRect(track, radius, radius);

    painter.setBrush(palette.color(ColorRole::Primary));
    if (m_fraction) {
        if (*m_fraction > 0) {
            // Never narrower than its round ends.
            const qreal filled = std::max<qreal>(TRACK_HEIGHT, track.width() * *m_fraction);
            // On a 200 px track, 0.5 fills 100 px, while 0.01 would be 2 px and is widened to 6;
            // exactly 0 draws nothing.
            painter.drawRoundedRect(QRectF(track.left(), track.top(), filled, track.height()), radius, radius);
        }
        return;
    }
    QPainterPath inside;
    inside.addRoundedRect(track, radius, radius);
    // The segment runs past both ends: at -0.15 on a 200 px track it spans -30 to 30, and the clip
    // shows only the part inside the rounded track.
    painter.setClipPath(inside);
    painter.drawRoundedRect(QRectF(track.left() + track.width() * m_sweepPosition, track.top(),
                                   track.width() * SWEEP_LENGTH, track.height()),
                            radius, radius);
}

void ProgressBar::showEvent(QShowEvent* event)
{
    base::showEvent(event);
    followState();
}

void ProgressBar::hideEvent(QHideEvent* event)
{
    base::hideEvent(event);
    followState();
}

void ProgressBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    base::changeEvent(event);
}

}  // namespace budtick::kit
