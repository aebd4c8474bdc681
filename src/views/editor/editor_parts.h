#pragma once

#include <QLabel>
#include <QRectF>

#include "style/palette.h"
#include "views/kit/icon.h"

class QPainter;

namespace budtick::views {

// Text in one colour role of the window's theme, drawn by us so that a theme change repaints it
// in the new colours. It stays a QLabel for its sizing, word wrap and accessible text.
class RoleLabel final : public QLabel {
    Q_OBJECT

public:
    using base = QLabel;

    RoleLabel(const QString& text, qreal pixelSize, QFont::Weight weight, style::ColorRole role,
              QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    style::ColorRole m_role;
};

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
    Icon m_icon;
    int m_size;
    style::ColorRole m_role;
};

// How far a box stands off the page: cards rest on it, the editing panel floats a little, a card
// being dragged is lifted.
enum class Elevation { Small = 0, Medium = 1, Lifted = 2 };

// The box's shadow, drawn outside it; the parent of a box paints it before the box itself.
void paintElevation(QPainter& painter, const QRectF& box, qreal radius, Elevation elevation);

}  // namespace budtick::views
