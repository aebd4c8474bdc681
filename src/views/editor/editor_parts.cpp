#include "editor_parts.h"

#include <initializer_list>

#include <QPainter>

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
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize IconGlyph::sizeHint() const { return {m_size, m_size}; }

void IconGlyph::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    m_icon.paint(painter, QRectF(rect()), style::paletteOf(this).color(m_role));
}

void paintElevation(QPainter& painter, const QRectF& box, qreal radius, Elevation elevation)
{
    switch (elevation) {
    case Elevation::Small:
        style::paintBoxShadow(painter, box, radius, SMALL_SHADOW);
        break;
    case Elevation::Medium:
        style::paintBoxShadow(painter, box, radius, MEDIUM_SHADOW);
        break;
    case Elevation::Lifted:
        style::paintBoxShadow(painter, box, radius, LIFTED_SHADOW);
        break;
    }
}

}  // namespace budtick::views
