#include "typography.h"

#include <QApplication>
#include <QByteArray>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

#include "core/log.h"
#include "log_category.h"

namespace budtick::style {
namespace {

QString& baseFamily()
{
    static QString family = QStringLiteral("Work Sans");
    return family;
}

QString& monoFamily()
{
    static QString family = QStringLiteral("Roboto Mono");
    return family;
}

QString load(const QString& resource)
{
    // Handed over where it lies in the program's read-only data: added by its path, Qt would read
    // the file into a copy to register it, and into another to draw with it.
    const QResource embedded(resource);
    const int id = embedded.isValid() && embedded.compressionAlgorithm() == QResource::NoCompression
        ? QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(embedded.data()), embedded.size()))
        : QFontDatabase::addApplicationFont(resource);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        core::log::warning(LOG, "cannot load the font " + resource.toStdString() + "; using the system's fonts");
        return {};
    }
    return families.first();
}

QFont make(const QString& family, const QString& fallback, qreal pixelSize, QFont::Weight weight)
{
    QFont font(family);
    font.setFamilies({family, fallback});
    // Qt needs a pixel size above zero, so 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

}  // namespace

void registerFonts()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before loading, so a failed load is not tried again.
    registered = true;
    if (const QString family = load(QStringLiteral(":/fonts/WorkSans-VF.ttf")); !family.isEmpty())
        baseFamily() = family;
    if (const QString family = load(QStringLiteral(":/fonts/RobotoMono-VF.ttf")); !family.isEmpty())
        monoFamily() = family;
    // Qt registers only the variable font's default instance; the digits' weight 500 comes from
    // a static instance cut from it.
    (void)load(QStringLiteral(":/fonts/RobotoMono-Medium.ttf"));
    // Comes after the loads because baseFont() reads the family they set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setFont(baseFont());
}

QFont baseFont(qreal pixelSize, QFont::Weight weight)
{
    return make(baseFamily(), QStringLiteral("sans-serif"), pixelSize, weight);
}

QFont monoFont(qreal pixelSize, QFont::Weight weight)
{
    return make(monoFamily(), QStringLiteral("monospace"), pixelSize, weight);
}

}  // namespace budtick::style
