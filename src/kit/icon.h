#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace budtick::kit {

// Registers the embedded line icons (":/icons/ui/<name>.svg"). Icon calls it itself; call it
// before reading the files directly.
void initKitResources();

// One of our line icons, by name: 24-unit artwork drawn in a single colour.
//
//   navigation   alarm-clock, chart-column, calendar, gear
//   timer page   stopwatch-reset, volume, volume-off, picture-in-picture, rotate-ccw,
//                play, pause, skip-forward
//   toasts       circle-check, circle-info, triangle-alert, octagon-x, loader
//   settings     palette, chevron-down, volume-2, stopwatch, pen-square, grip-dots, plus,
//                rubbish-bin, pencil-line, check, x
//   history      chevron-left, chevron-right, minus, download, target
class Icon final {
public:
    explicit Icon(QString name = {});

    [[nodiscard]] const QString& name() const { return m_name; }
    // True when no embedded icon has this name.
    [[nodiscard]] bool isNull() const;

    // The icon at `logicalSize` pixels square, in `color` (its alpha included), rendered for
    // `devicePixelRatio` so it stays crisp on high-DPI screens. Results are cached; a null pixmap
    // for an unknown name.
    [[nodiscard]] QPixmap pixmap(qreal logicalSize, const QColor& color, qreal devicePixelRatio = 1.0) const;

    // Draws the icon into `target` (a square, logical pixels) at the painter's pixel ratio.
    void paint(QPainter& painter, const QRectF& target, const QColor& color) const;

    [[nodiscard]] static QString resourcePath(const QString& name);

private:
    QString m_name;
};

}  // namespace budtick::kit
