#include "icon.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QRectF>
#include <QSvgRenderer>

#include "core/log.h"
#include "log_category.h"

// Q_INIT_RESOURCE must be used outside any namespace. Calling it also makes the linker keep the
// resource object, which a static library would otherwise drop as unreferenced.
static void registerKitIcons() { Q_INIT_RESOURCE(budtick_kit_icons); }

namespace budtick::kit {
namespace {

// The artwork by name; an empty entry remembers a name that has no file.
const QByteArray& svgSource(const QString& name)
{
    static QHash<QString, QByteArray> sources;
    const auto found = sources.constFind(name);
    if (found != sources.constEnd())
        return *found;
    initKitResources();
    QFile file(Icon::resourcePath(name));
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    else
        core::log::warning(LOG, "no icon named \"" + name.toStdString() + "\"");
    return *sources.insert(name, data);
}

QPixmap render(const QByteArray& source, int pixels, const QColor& color)
{
    // Draw the artwork opaque, then tint: overlapping strokes keep one even colour and alpha.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QByteArray opaque = source;
    opaque.replace("currentColor", "#000000");
    QSvgRenderer renderer(opaque);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

}  // namespace

void initKitResources()
{
    static const bool registered = [] {
        registerKitIcons();
        return true;
    }();
    (void)registered;
}

Icon::Icon(QString name)
    : m_name(std::move(name))
{
}

bool Icon::isNull() const { return m_name.isEmpty() || svgSource(m_name).isEmpty(); }

QPixmap Icon::pixmap(qreal logicalSize, const QColor& color, qreal devicePixelRatio) const
{
    if (isNull() || logicalSize <= 0)
        return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int pixels = qMax(1, qRound(logicalSize * ratio));
    const QString key =
        QStringLiteral("budtick-icon|%1|%2|%3").arg(m_name).arg(pixels).arg(color.rgba(), 8, 16, QLatin1Char('0'))
        + QLatin1Char('|') + QString::number(ratio);

    // Qt's shared pixmap cache bounds the memory and is emptied with the application.
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;
    result = render(svgSource(m_name), pixels, color);
    result.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, result);
    return result;
}

void Icon::paint(QPainter& painter, const QRectF& target, const QColor& color) const
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(target.width(), color, ratio);
    if (!image.isNull())
        painter.drawPixmap(target.topLeft(), image);
}

QString Icon::resourcePath(const QString& name)
{
    return QStringLiteral(":/icons/ui/") + name + QStringLiteral(".svg");
}

}  // namespace budtick::kit
