#pragma once

#include <functional>

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPointer>
#include <QRectF>

#include "kit/icon.h"
#include "style/palette.h"

class QPainter;

namespace budtick::views {

// A line icon in a colour role, for decoration only.
class IconGlyph final : public QWidget {
    Q_OBJECT

public:
    using base = QWidget;

    IconGlyph(const QString& iconName, int size, style::ColorRole role, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::Icon m_icon;
    int m_size;
    style::ColorRole m_role;
};

// How far a box stands off the page: cards rest on it, the editing panel floats a little, a card
// being dragged is lifted.
enum class Elevation { Small = 0, Medium = 1, Lifted = 2 };

// The box's shadow, drawn outside it; the parent of a box paints it before the box itself. Only
// what falls in `visible` is made, so a box may be far taller than the screen.
void paintElevation(QPainter& painter, const QRectF& box, qreal radius, Elevation elevation, const QRectF& visible);

// The nearest scroll area of kind `Area` that `widget` sits in, or none.
template <typename Area = QAbstractScrollArea> [[nodiscard]] Area* enclosingScrollArea(const QWidget* widget)
{
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<Area*>(w))
            return area;
    }
    return nullptr;
}

// A list that may be far longer than the screen builds only what is in view of the scroll area it
// sits in. This follows that view: `moved` runs whenever the list's part in view may have changed
// (the area scrolled or its viewport was resized).
class ViewFollower final : public QObject {
    Q_OBJECT

public:
    using base = QObject;

    ViewFollower(QWidget* list, std::function<void()> moved);

    // Looks for the scroll area again; a list calls it when shown, as it may have moved.
    void follow();
    // The part of the list in view, in the list's coordinates: within the viewport, or within the
    // window without a scroll area. Empty when none of it is.
    [[nodiscard]] QRect visibleRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_list;
    std::function<void()> m_moved;
    // Kept as a plain widget: it is looked at while the area is being torn down.
    QPointer<QWidget> m_viewport;
    QMetaObject::Connection m_scrolling;
};

}  // namespace budtick::views
