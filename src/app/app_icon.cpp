/*
 * Supplies an icon whose pixels are decoded from a PNG on request. sizedFilesIcon wraps the
 * pattern and sizes in an icon engine; when Qt asks that engine to paint or for a pixmap, it picks
 * one size and has readPng load the file. The engine's only state is the pattern and the sorted
 * sizes.
 */
#include "app_icon.h"

#include <algorithm>

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace budtick::app {
namespace {

class SizedFilesIconEngine final : public QIconEngine {
public:
    SizedFilesIconEngine(QString pattern, QList<int> sizes)
        : m_pattern(std::move(pattern))
        , m_sizes(std::move(sizes))
    {
        // The binary search in pixmap() and back() as the largest size both need ascending order.
        std::sort(m_sizes.begin(), m_sizes.end());
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (m_sizes.isEmpty() || size.isEmpty())
            return {};
        // The smallest file at least as large as asked for, else the largest.
        const int wanted = std::max(size.width(), size.height());
        const auto larger = std::lower_bound(m_sizes.begin(), m_sizes.end(), wanted);
        const int chosen = larger == m_sizes.end() ? m_sizes.back() : *larger;
        // With sizes 16, 24 and 32, a request for 20x20 reads the 24 file scaled down to 20x20;
        // one for 40x40 reads the 32 file at its own size.
        return QPixmap::fromImage(
            readPng(m_pattern.arg(chosen),
                    chosen > wanted ? QSize(chosen, chosen).scaled(size, Qt::KeepAspectRatio) : QSize()));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // In device pixels: a 16x16 rect at ratio 2 asks for 32x32.
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int wanted = std::max(size.width(), size.height());
        const int largest = m_sizes.isEmpty() ? 0 : m_sizes.back();
        return QSize(wanted, wanted).boundedTo(QSize(largest, largest));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int size : m_sizes)
            sizes.append(QSize(size, size));
        return sizes;
    }

    QIconEngine* clone() const override { return new SizedFilesIconEngine(m_pattern, m_sizes); }
    QString key() const override { return QStringLiteral("SizedFilesIconEngine"); }

private:
    QString m_pattern;
    QList<int> m_sizes;
};

}  // namespace

QImage readPng(const QString& path, QSize size)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    if (size.isValid())
        reader.setScaledSize(size);
    // A null image when the file cannot be read or decoded.
    return reader.read();
}

QIcon sizedFilesIcon(const QString& pattern, const QList<int>& sizes)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new SizedFilesIconEngine(pattern, sizes));
}

}  // namespace budtick::app
