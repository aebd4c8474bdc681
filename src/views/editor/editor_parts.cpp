/*
 * Draws small decorative icons and the box shadows of the editor, and tells a long list which part
 * of it can be seen. A list calls follow() to attach its ViewFollower to the scroll area around
 * it; from then on scrolling or a viewport resize runs the callback, and the list asks
 * visibleRect() what to build. The shadow and icon code keep no state between paints beyond the
 * icon, its size and its colour role.
 */
#include "editor_parts.h"

#include <initializer_list>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include "style/shadow.h"
#include "style/typography.h"

namespace budtick::views {
namespace {

constexpr std::initializer_list<style::BoxShadow> SMALL_SHADOW = {{1, 3, 0, 0.1}, {1, 2, -1, 0.1}};
constexpr std::initializer_list<style::BoxShadow> MEDIUM_SHADOW = {{4, 6, -1, 0.1}, {2, 4, -2, 0.1}};
constexpr std::initializer_list<style::BoxShadow> LIFTED_SHADOW = {{10, 15, -3, 0.12}, {4, 6, -4, 0.1}};

}  // namespace

IconGlyph::IconGlyph(const QString& iconName, int size, style::ColorRole role, QWidget* parent)
    : base(parent)
    , m_icon(iconName)
    , m_size(size)
    , m_role(role)
{
    setFixedSize(size, size);
    // Clicks and hovers go to the widget underneath, so the glyph can sit on something clickable.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize IconGlyph::sizeHint() const { return {m_size, m_size}; }

void IconGlyph::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    m_icon.paint(painter, QRectF(rect()), style::paletteOf(this).color(m_role));
}

void paintElevation(QPainter& painter, const QRectF& box, qreal radius, Elevation elevation, const QRectF& visible)
{
    switch (elevation) {
    case Elevation::Small:
        style::paintBoxShadow(painter, box, radius, SMALL_SHADOW, visible);
        break;
    case Elevation::Medium:
        style::paintBoxShadow(painter, box, radius, MEDIUM_SHADOW, visible);
        break;
    case Elevation::Lifted:
        style::paintBoxShadow(painter, box, radius, LIFTED_SHADOW, visible);
        break;
    }
}

// Being the list's child, the follower is destroyed with it, which keeps the plain m_list pointer
// valid. The callback is called without a check, so it must not be empty, and nothing calls it
// until follow() finds an area.
ViewFollower::ViewFollower(QWidget* list, std::function<void()> moved)
    : base(list)
    , m_list(list)
    , m_moved(std::move(moved))
{
}

void ViewFollower::follow()
{
    QAbstractScrollArea* area = enclosingScrollArea(m_list);
    QWidget* viewport = area ? area->viewport() : nullptr;
    // With the same viewport the filter and connection stay as they are, so repeated calls never
    // connect twice.
    if (viewport == m_viewport)
        return;
    // The pointer clears itself when the viewport is destroyed, and then there is no filter to
    // remove.
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    if (m_scrolling)
        disconnect(m_scrolling);
    m_viewport = viewport;
    if (!m_viewport)
        return;
    // After the area's own handler, which has moved what it shows by then.
    m_scrolling = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_moved(); });
    m_viewport->installEventFilter(this);
}

QRect ViewFollower::visibleRect() const
{
    // The viewport's corner is mapped into list coordinates: with the list scrolled up by 1000 in
    // a viewport 400 high, the corner lands at y 1000 and the result covers 1000 to 1399.
    // mapFrom() needs an ancestor, hence the check before it.
    QRect visible = m_list->rect();
    // A page being left may already be out of the view it scrolled in.
    if (m_viewport && m_viewport->isAncestorOf(m_list))
        visible &= QRect(m_list->mapFrom(m_viewport, QPoint(0, 0)), m_viewport->size());
    else if (m_list->window() != m_list)
        visible &= QRect(m_list->mapFrom(m_list->window(), QPoint(0, 0)), m_list->window()->size());
    return visible;
}

bool ViewFollower::eventFilter(QObject* watched, QEvent* event)
{
    // Qt runs the filter installed last first, so the callback comes before the viewport's own
    // handling of the resize, which still follows because the event is passed on.
    if (m_viewport && watched == m_viewport && event->type() == QEvent::Resize)
        m_moved();
    return base::eventFilter(watched, event);
}

}  // namespace budtick::views
