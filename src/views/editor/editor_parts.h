#pragma once

#include <QLabel>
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

// The box's shadow, drawn outside it; the parent of a box paints it before the box itself.
void paintElevation(QPainter& painter, const QRectF& box, qreal radius, Elevation elevation);

}  // namespace budtick::views
