#include "progress_dots.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "face/plan_measure.h"
#include "kit/instant_tooltip.h"
#include "style/palette.h"
#include "style/shadow.h"

namespace budtick::views {

using style::ColorRole;

namespace {

constexpr int STRIP_HEIGHT = ProgressDots::DOT_SIZE + 2 * ProgressDots::STRIP_PADDING_Y;
constexpr int BOTTOM_ROOM = 10;  // for the strip's and the active dot's shadows
// Distance from one dot's left edge to the next one's.
constexpr int STEP = ProgressDots::DOT_SIZE + ProgressDots::CONNECTOR_WIDTH;
constexpr qreal HOVER_REACH = 5;  // the pointer finds a dot a little outside it

// A medium drop shadow under the strip, a large one under the active dot.
constexpr std::initializer_list<style::BoxShadow> STRIP_SHADOW = {{4, 6, -1, 0.1}, {2, 4, -2, 0.1}};

// Goes from a at t = 0 to b at t = 1, alpha included: 0.2 and 0.6 at t = 0.25 give 0.3. t has to
// stay within 0 to 1, since QColor::fromRgbF takes no components outside its range.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The dots as a list for assistive technology: one item per shown dot.
class AccessibleDot final : public QAccessibleInterface {
public:
    // Holds the session's index in the plan. The strip sits in a QPointer because Qt's registry,
    // not the strip, owns this object and may keep it longer.
    AccessibleDot(ProgressDots* strip, std::size_t session)
        : m_strip(strip)
        , m_session(session)
    {
    }

    // Turns false when the strip is gone or a shorter plan no longer has this index; the methods
    // that read the session test it first.
    [[nodiscard]] bool isValid() const override { return m_strip && m_session < m_strip->sessionCount(); }
    // A dot is painted, not a widget, so there is no QObject to name.
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override { return m_strip ? m_strip->window()->windowHandle() : nullptr; }
    [[nodiscard]] QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_strip);
    }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_strip->dotLabel(m_session);
        if (t == QAccessible::Description)
            return QString::fromStdString(m_strip->status(m_session));
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        // Computed anew on each call, since the dot moves with the strip and with m_first.
        // toAlignedRect rounds outwards, so the whole dot is covered.
        const QRect local = m_strip->dotRect(m_session).toAlignedRect();
        return QRect(m_strip->mapToGlobal(local.topLeft()), local.size());
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.selected = isValid() && m_strip->status(m_session) == core::session_status::Active;
        return state;
    }

private:
    QPointer<ProgressDots> m_strip;
    std::size_t m_session;
};

// Exposes just the run of dots on screen, so a child's index is its place in the strip. m_ids
// links sessions to registered ids and owns no interfaces.
class AccessibleStrip final : public QAccessibleWidget {
public:
    explicit AccessibleStrip(ProgressDots* strip)
        : QAccessibleWidget(strip, QAccessible::List)
    {
    }

    [[nodiscard]] int childCount() const override { return static_cast<int>(strip()->visibleCount()); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // With m_first at 3, index 2 stands for session 5.
        const std::size_t first = strip()->firstVisible();
        const std::size_t session = first + static_cast<std::size_t>(index);
        // One interface per shown session, kept by Qt's registry; those of dots no longer shown go.
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (it->first < first || it->first >= first + strip()->visibleCount()) {
                QAccessible::deleteAccessibleInterface(it->second);
                it = m_ids.erase(it);
            } else {
                ++it;
            }
        }
        auto& ids = m_ids[session];
        // A new map entry starts at 0, which is no valid id. The second test covers an interface
        // the registry has dropped in the meantime.
        if (ids == 0 || !QAccessible::accessibleInterface(ids))
            ids = QAccessible::registerAccessibleInterface(new AccessibleDot(strip(), session));
        return QAccessible::accessibleInterface(ids);
    }
    // Comparing pointers works because child returns the same interface for a session as long as
    // it stays shown.
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("Plan progress");
        return QAccessibleWidget::text(t);
    }

    ~AccessibleStrip() override
    {
        // Once the application has gone, Qt's registry deletes what is left itself.
        if (!QCoreApplication::instance())
            return;
        for (const auto& [session, id] : m_ids)
            QAccessible::deleteAccessibleInterface(id);
    }

private:
    // The cast relies on stripAccessible, which creates this class for ProgressDots objects.
    [[nodiscard]] ProgressDots* strip() const { return static_cast<ProgressDots*>(widget()); }

    mutable std::unordered_map<std::size_t, QAccessible::Id> m_ids;
};

// Qt calls this with class names as the meta-object spells them, namespace included, so renaming
// or moving ProgressDots means changing the string too. Returning null leaves the object to other
// factories.
QAccessibleInterface* stripAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("budtick::views::ProgressDots") && object && object->isWidgetType())
        return new AccessibleStrip(static_cast<ProgressDots*>(object));
    return nullptr;
}

}  // namespace

// m_sessions starts as an empty list rather than null, because the other methods dereference it
// unchecked; setSessions must not be given null either.
ProgressDots::ProgressDots(QWidget* parent)
    : QWidget(parent)
    , m_sessions(std::make_shared<const std::vector<core::Session>>())
    , m_animation(new QVariantAnimation(this))
{
    // The factory is global to the process, so the static installs it once however many strips are
    // made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(stripAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName("ProgressDots");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Plan progress"));
    m_animation->setDuration(LOOK_MS);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
    // At rest m_from is empty and m_progress is 1. Calling stop() does not emit finished, so
    // setSessions restores that state itself.
    QObject::connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_from.clear();
        m_progress = 1;
        update();
    });
    // There is nothing to show yet; setSessions shows the strip once a plan has sessions.
    hide();
}

// Gives the look at rest as amounts of done and active. Any status other than those two gets the
// plain look.
ProgressDots::Look ProgressDots::lookFor(const std::string& status)
{
    if (status == core::session_status::Done)
        return {1, 0};
    if (status == core::session_status::Active)
        return {0, 1};
    return {0, 0};
}

// Blends from the look stored in m_from towards that of the current status. A dot going from
// active {0, 1} to done {1, 0} is at {0.25, 0.75} when m_progress is 0.25; one without an entry
// has its final look already.
ProgressDots::Look ProgressDots::lookOf(std::size_t session) const
{
    const Look to = lookFor(status(session));
    const auto from = m_from.find(session);
    if (from == m_from.end())
        return to;
    return {from->second.done + (to.done - from->second.done) * m_progress,
            from->second.active + (to.active - from->second.active) * m_progress};
}

void ProgressDots::setSessions(const core::SessionList& sessions)
{
    // The store hands out a new list for every change of the plan; the same list means no change.
    if (sessions == m_sessions)
        return;
    const core::SessionList previous = m_sessions;
    // Where the changing dots stand now, so a quick second change does not jump.
    std::unordered_map<std::size_t, Look> now;
    for (const auto& [session, from] : m_from) {
        if (session < previous->size())
            now[session] = lookOf(session);
    }
    m_sessions = sessions;

    // The run of dots follows the first session not done (the last one once all are), as the
    // face's measure of the plan tells: the face asks for the same list, which is walked once.
    const std::size_t open = face::measureOf(m_sessions)->firstOpen;
    m_anchor = open < m_sessions->size() ? open : (m_sessions->empty() ? 0 : m_sessions->size() - 1);
    placeWindow();

    // Only a change of look of a shown dot animates; a new plan, or a strip nobody sees, jumps.
    m_animation->stop();
    m_from.clear();
    m_progress = 1;
    if (isVisible() && !previous->empty()) {
        const std::size_t end = std::min(m_first + visibleCount(), previous->size());
        for (std::size_t i = m_first; i < end; ++i) {
            const auto moving = now.find(i);
            const Look from = moving != now.end() ? moving->second : lookFor((*previous)[i].status);
            const Look to = lookFor(status(i));
            if (from.done != to.done || from.active != to.active)
                m_from[i] = from;
        }
        if (!m_from.empty()) {
            m_progress = 0;
            m_animation->start();
        }
    }
    setVisible(!m_sessions->empty());
    updateGeometry();
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    if (m_hovered && *m_hovered >= m_sessions->size())
        showTooltip(std::nullopt);
    update();
}

// Connector i joins sessions i and i + 1 and fills once the later one is done: done, done, active
// fills connector 0 but not 1. The last session has none after it, so its index gives false.
bool ProgressDots::isConnectorFilled(std::size_t connector) const
{
    return connector + 1 < m_sessions->size() && (*m_sessions)[connector + 1].status == core::session_status::Done;
}

bool ProgressDots::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

// A window 479 px wide gives 300, one of 480 px gives 400. A strip that is itself the window gets
// 400, so that its limit does not depend on its own width.
int ProgressDots::maxStripWidth() const
{
    const QWidget* w = window();
    return w && w != this && w->width() < 480 ? 300 : 400;
}

std::size_t ProgressDots::capacity() const
{
    // n dots and n - 1 connectors inside the padding.
    return static_cast<std::size_t>(std::max(1, (maxStripWidth() - 2 * STRIP_PADDING_X + CONNECTOR_WIDTH) / STEP));
}

std::size_t ProgressDots::visibleCount() const { return std::min(m_sessions->size(), capacity()); }

// Centers the run on m_anchor as far as the plan's ends allow. With 10 sessions and 5 shown,
// anchor 6 gives 4, anchor 1 gives 0, and anchor 9 gives 7, cut to 5. The comparison before
// subtracting keeps the unsigned value from wrapping below zero. Needs m_sessions and m_anchor up
// to date.
void ProgressDots::placeWindow()
{
    const std::size_t count = visibleCount();
    const std::size_t half = count / 2;
    const std::size_t latest = m_sessions->size() - count;
    m_first = std::min(m_anchor > half ? m_anchor - half : 0, latest);
}

QSize ProgressDots::sizeHint() const
{
    const int count = static_cast<int>(visibleCount());
    // max covers the empty plan, where count - 1 would be negative.
    const int row = count * DOT_SIZE + std::max(0, count - 1) * CONNECTOR_WIDTH;
    return {row + 2 * STRIP_PADDING_X, TOOLTIP_ROOM + STRIP_HEIGHT + BOTTOM_ROOM};
}

QSize ProgressDots::minimumSizeHint() const { return sizeHint(); }

// Centers the strip across the widget and leaves TOOLTIP_ROOM free above it.
QRectF ProgressDots::stripRect() const
{
    const qreal width = sizeHint().width();
    return {(this->width() - width) / 2, static_cast<qreal>(TOOLTIP_ROOM), width, static_cast<qreal>(STRIP_HEIGHT)};
}

QRectF ProgressDots::dotRect(std::size_t session) const
{
    const QRectF strip = stripRect();
    // Converted before subtracting, so a session ahead of m_first gives a negative slot instead of
    // a huge unsigned number.
    const auto slot = static_cast<qreal>(session) - static_cast<qreal>(m_first);
    return {strip.left() + STRIP_PADDING_X + slot * STEP, strip.top() + STRIP_PADDING_Y, static_cast<qreal>(DOT_SIZE),
            static_cast<qreal>(DOT_SIZE)};
}

// Each dot's square is widened by HOVER_REACH on all sides; where two overlap, the earlier dot
// wins.
std::optional<std::size_t> ProgressDots::dotAt(const QPoint& position) const
{
    const std::size_t count = visibleCount();
    for (std::size_t i = m_first; i < m_first + count; ++i) {
        if (dotRect(i).adjusted(-HOVER_REACH, -HOVER_REACH, HOVER_REACH, HOVER_REACH).contains(position))
            return i;
    }
    return std::nullopt;
}

QString ProgressDots::dotLabel(std::size_t session) const
{
    return session < m_sessions->size() ? QString::fromStdString(core::capitalizeFirst((*m_sessions)[session].type))
                                        : QString();
}

void ProgressDots::showTooltip(std::optional<std::size_t> session)
{
    // The pointer sends many moves over one dot; this acts on a change of dot alone.
    if (session == m_hovered)
        return;
    m_hovered = session;
    if (session) {
        if (kit::InstantTooltip* tooltip = kit::InstantTooltip::of(this))
            tooltip->showFor(this, dotLabel(*session), dotRect(*session).toAlignedRect());
    } else if (kit::InstantTooltip* tooltip = kit::InstantTooltip::find(this)) {
        tooltip->hideFor(this);
    }
}

void ProgressDots::mouseMoveEvent(QMouseEvent* event)
{
    showTooltip(dotAt(event->position().toPoint()));
    base::mouseMoveEvent(event);
}

void ProgressDots::mousePressEvent(QMouseEvent* event)
{
    // Clears m_hovered as well, so the next move over the same dot brings the tooltip back.
    showTooltip(std::nullopt);
    base::mousePressEvent(event);
}

void ProgressDots::leaveEvent(QEvent* event)
{
    showTooltip(std::nullopt);
    base::leaveEvent(event);
}

void ProgressDots::hideEvent(QHideEvent* event)
{
    // A strip can be hidden with the pointer still over it, so the tooltip is taken down here too.
    showTooltip(std::nullopt);
    base::hideEvent(event);
}

bool ProgressDots::event(QEvent* event)
{
    // The strip's width limit follows the window's width.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // A new parent can mean a new window, so the filter moves from the old one to the new.
        // Show also covers an ancestor having been moved, for which this widget gets no
        // ParentChange.
        QWidget* w = window();
        if (w != m_watchedWindow) {
            if (m_watchedWindow)
                m_watchedWindow->removeEventFilter(this);
            m_watchedWindow = w != this ? w : nullptr;
            if (m_watchedWindow)
                m_watchedWindow->installEventFilter(this);
        }
    }
    return base::event(event);
}

bool ProgressDots::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        const std::size_t before = visibleCount();
        // capacity() reads the window's current width, so m_first is chosen again to keep m_first
        // + visibleCount() within the plan, which painting and dotAt depend on.
        placeWindow();
        if (visibleCount() != before) {
            updateGeometry();
            update();
        }
    }
    return base::eventFilter(watched, event);
}

void ProgressDots::paintEvent(QPaintEvent*)
{
    // Also protects the count - 1 below, which would wrap around at zero.
    if (m_sessions->empty())
        return;
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF strip = stripRect();
    const qreal radius = strip.height() / 2;
    style::paintBoxShadow(painter, strip, radius, STRIP_SHADOW);
    // Stays in force for the connectors too, which are filled rectangles without an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(ColorRole::Muted, 0.4));
    painter.drawRoundedRect(strip, radius, radius);

    const std::size_t count = visibleCount();
    const std::size_t last = m_first + count - 1;
    const qreal y = strip.center().y() - CONNECTOR_HEIGHT / 2.0;
    // Connectors, beneath the dots; more of the plan on either side shows as a connector that
    // runs out into the strip's padding.
    const auto connector = [&](std::size_t index, qreal left, qreal width) {
        painter.setBrush(palette.color(isConnectorFilled(index) ? ColorRole::Primary : ColorRole::Border));
        painter.drawRect(QRectF(left, y, width, CONNECTOR_HEIGHT));
    };
    for (std::size_t i = m_first; i < last; ++i)
        connector(i, dotRect(i).right(), CONNECTOR_WIDTH);
    // Ends the stub a quarter of the strip's height in from its side, within the rounded end.
    const qreal stub = STRIP_PADDING_X - radius / 2;
    if (m_first > 0)
        connector(m_first - 1, dotRect(m_first).left() - stub, stub);
    if (last + 1 < m_sessions->size())
        connector(last, dotRect(last).right(), stub);

    // Painted last, so an active dot, which is larger, covers the ends of its connectors.
    for (std::size_t i = m_first; i <= last; ++i)
        paintDot(painter, i);
}

void ProgressDots::paintDot(QPainter& painter, std::size_t session) const
{
    const style::Palette& palette = style::paletteOf(this);
    const Look look = lookOf(session);
    const QPointF centre = dotRect(session).center();
    // An active dot grows by up to a tenth about its centre, so its neighbours stay where they
    // are.
    const qreal r = DOT_SIZE / 2.0 * (1 + 0.1 * look.active);
    const QRectF dot(centre.x() - r, centre.y() - r, 2 * r, 2 * r);

    if (look.active > 0) {
        const double a = look.active;
        style::paintBoxShadow(painter, dot, r, {{4, 8, -2, 0.12 * a}, {2, 4, -2, 0.1 * a}});
    }
    // Active takes the fill from muted to background, then done takes the result to primary. At
    // done = 1 the inner mix no longer matters and the border has faded out.
    const QColor fill = mix(mix(palette.color(ColorRole::Muted), palette.color(ColorRole::Background), look.active),
                            palette.color(ColorRole::Primary), look.done);
    QColor border = palette.color(ColorRole::Border);
    border.setAlphaF(static_cast<float>(1 - look.done));
    painter.setBrush(fill);
    painter.setPen(QPen(border, 1));
    painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    if (look.active > 0) {
        QColor ring = palette.color(ColorRole::Foreground);
        ring.setAlphaF(static_cast<float>(look.active));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 1));
        // Set half a pixel outwards, where the border is half a pixel inwards, so the two 1 px
        // lines lie side by side without overlapping.
        painter.drawEllipse(dot.adjusted(-0.5, -0.5, 0.5, 0.5));
    }
}

}  // namespace budtick::views
