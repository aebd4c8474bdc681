#include "side_nav.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "kit/icon.h"
#include "router.h"
#include "style/palette.h"
#include "style/typography.h"

namespace budtick::views {

using style::ColorRole;

NavItem::NavItem(const QString& label, const QString& iconName, std::string path, QWidget* parent)
    : base(parent)
    , m_iconName(iconName)
    , m_path(std::move(path))
    , m_pulse(new QVariantAnimation(this))
{
    setObjectName(label);
    setLabel(label);
    // 32 + 2 * 1 = 34 px a side.
    setFixedSize(sizeHint());
    setHoverDuration(HOVER_MS);
    // The update dot dips to half opacity and back every two seconds.
    m_pulse->setDuration(2000);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 0.5);
    m_pulse->setEndValue(1.0);
    // A loop count of -1 repeats until stop(). The pulse runs only between the start() and stop()
    // in setShowsDot(), so an item without a dot is not repainted by it.
    m_pulse->setLoopCount(-1);
    QObject::connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_dotOpacity = value.toDouble();
        update();
    });
}

void NavItem::setActive(bool active)
{
    m_active = active;
    setCursor(active ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The ring's gap depends on m_active through isFocusRingGapped(), so this comes after the
    // assignment.
    updateFocusRing();
    update();
}

QRectF NavItem::square() const
{
    return {static_cast<qreal>(GROWTH_ROOM), static_cast<qreal>(GROWTH_ROOM), static_cast<qreal>(SIZE),
            static_cast<qreal>(SIZE)};
}

qreal NavItem::outlineRadius() const { return style::radius::Medium; }

void NavItem::changeEvent(QEvent* event)
{
    // The base goes first; otherwise its hand pointer would replace the arrow set below.
    base::changeEvent(event);
    // The base gives every enabled control the hand pointer; the active item keeps the arrow.
    if (event->type() == QEvent::EnabledChange && m_active)
        setCursor(Qt::ArrowCursor);
}

void NavItem::setShowsDot(bool shows)
{
    if (shows == m_showsDot)
        return;
    m_showsDot = shows;
    // What the dot says, for a screen reader.
    setAccessibleDescription(shows ? QStringLiteral("Update available") : QString());
    if (shows)
        m_pulse->start();
    else
        m_pulse->stop();
    update();
}

void NavItem::paintEvent(QPaintEvent*)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = square();
    // With hover at 0 the active item keeps its exact size, even under the pointer.
    const double hover = m_active ? 0 : hoverProgress();

    painter.save();
    // Moving the centre to the origin and back makes the square grow evenly instead of away from
    // the top left corner. At hover 1 it is 32 * 1.05 = 33.6 px wide, 0.8 px more on each side,
    // which fits in the 1 px of GROWTH_ROOM.
    painter.translate(box.center());
    const qreal scale = 1 + 0.05 * hover;
    painter.scale(scale, scale);
    painter.translate(-box.center());
    painter.setPen(Qt::NoPen);
    if (m_active) {
        painter.setBrush(palette.color(ColorRole::Primary));
        painter.drawRoundedRect(box, style::radius::Medium, style::radius::Medium);
    } else if (hover > 0) {
        painter.setBrush(palette.color(ColorRole::Primary, 0.1 * hover));
        painter.drawRoundedRect(box, style::radius::Medium, style::radius::Medium);
    }
    const QColor iconColor = palette.color(m_active ? ColorRole::PrimaryForeground : ColorRole::MutedForeground);
    const QPixmap icon = kit::Icon(m_iconName).pixmap(18, iconColor, devicePixelRatioF());
    // 9 is half of the 18 px icon, which centres it.
    painter.drawPixmap(QPointF(box.center().x() - 9, box.center().y() - 9), icon);
    // The dot below is drawn unscaled, so it stays still while the square grows.
    painter.restore();

    if (m_showsDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(ColorRole::Primary, m_dotOpacity));
        // The square spans 1 to 33, so the 6 px dot starts at x = 33 - 4 - 6 = 23 and y = 5,
        // leaving 4 px to the top and right edges.
        painter.drawEllipse(QRectF(box.right() - 4 - 6, box.top() + 4, 6, 6));
    }
}

SideNav::SideNav(Router& router, QWidget* parent)
    : QWidget(parent)
    , m_router(router)
    , m_version(new QLabel(QStringLiteral("v"), this))
{
    setObjectName("SideNav");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    // 8 px around the squares; the extra pixel on the right is the border line.
    const int pad = 8 - NavItem::GROWTH_ROOM;
    column->setContentsMargins(pad, pad, pad + 1, pad);
    column->setSpacing(16 - 2 * NavItem::GROWTH_ROOM);  // 16 px between the squares
    m_items.push_back(new NavItem(QStringLiteral("Focus"), QStringLiteral("alarm-clock"), "/", this));
    m_items.push_back(new NavItem(QStringLiteral("Statistics"), QStringLiteral("chart-column"), "/analytics", this));
    m_items.push_back(new NavItem(QStringLiteral("Calendar"), QStringLiteral("calendar"), "/calendar", this));
    m_items.push_back(new NavItem(QStringLiteral("Settings"), QStringLiteral("gear"), "/settings", this));
    for (NavItem* item : m_items) {
        column->addWidget(item, 0, Qt::AlignHCenter);
        // Clicking the item of the page shown replaces the history entry: nothing visible.
        QObject::connect(item, &QAbstractButton::clicked, this, [this, item] { m_router.navigate(item->path()); });
    }
    column->addStretch(1);
    m_version->setObjectName("version");
    m_version->setAlignment(Qt::AlignHCenter);
    m_version->setFont(style::baseFont(12));
    m_version->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_version);
    QObject::connect(&m_router, &Router::pathChanged, this, [this] { syncActive(); });
    syncActive();
}

void SideNav::syncActive()
{
    const std::string& path = m_router.path();
    for (NavItem* item : m_items) {
        // Focus is the root: only "/" itself is its page.
        item->setActive(item->path() == "/" ? Router::samePath(path, "/") : Router::isAtOrBelow(path, item->path()));
    }
}

NavItem* SideNav::settingsItem() const { return m_items.back(); }

void SideNav::setVersion(const QString& version) { m_version->setText(QStringLiteral("v") + version); }

QString SideNav::versionText() const { return m_version->text(); }

void SideNav::setUpdateAvailable(bool available) { settingsItem()->setShowsDot(available); }

void SideNav::paintEvent(QPaintEvent*)
{
    const style::Palette& palette = style::paletteOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), palette.color(ColorRole::Sidebar));
    // Drawn after the background, in the extra pixel that the layout leaves on the right.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), palette.color(ColorRole::Border));
}

}  // namespace budtick::views
