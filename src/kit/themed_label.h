#pragma once

#include <QFont>
#include <QLabel>

#include "style/palette.h"

namespace budtick::kit {

// Text in one colour role of the window's theme, at a pixel size and weight, drawn by us so that
// a theme change repaints it in the new colours. It stays a QLabel for its sizing, word wrap and
// accessible text.
class ThemedLabel final : public QLabel {
    Q_OBJECT

public:
    using base = QLabel;

    ThemedLabel(const QString& text, qreal pixelSize, QFont::Weight weight = QFont::Normal,
                style::ColorRole role = style::ColorRole::Foreground, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    style::ColorRole m_role;
};

}  // namespace budtick::kit
