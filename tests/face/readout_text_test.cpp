#include "face/readout_text.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <gtest/gtest.h>

#include "style/typography.h"

namespace budtick::face {
namespace {

QImage canvas(QSize size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

// The root mean square difference of two pictures' grey levels.
double rmse(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const double d = qGray(a.pixel(x, y)) - qGray(b.pixel(x, y));
            sum += d * d;
        }
    }
    return std::sqrt(sum / (a.width() * a.height()));
}

// Drawn from pictures of its characters, the time looks as Qt draws the whole text: the
// characters land where the text's layout puts them, and the shadow is where it was.
TEST(readout_text_test, draws_the_text_where_qt_draws_it)
{
    style::registerFonts();
    const QRectF box(23.3, 40.6, 400, 76);
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        for (const QString& text : {QStringLiteral("24:57"), QStringLiteral("1:00:00"), QStringLiteral("08:10")}) {
            const QFont font = style::monoFont(76, QFont::Medium);
            QImage expected = canvas(QSize(450, 160), ratio);
            {
                QPainter p(&expected);
                p.setRenderHint(QPainter::Antialiasing);
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(box, Qt::AlignCenter, text);
            }
            QImage actual = canvas(QSize(450, 160), ratio);
            {
                QPainter p(&actual);
                ReadoutText readout;
                readout.paint(p, box, text, {font, Qt::black, 8, 0, 3, ratio});
            }
            // Positions differ by at most a quarter pixel across and half a pixel down.
            EXPECT_LT(rmse(actual, expected), 12) << text.toStdString() << " at " << ratio;

            // The shadow alone: there, and nothing of it far outside the box.
            QImage shadow = canvas(QSize(450, 160), ratio);
            {
                QPainter p(&shadow);
                ReadoutText readout;
                readout.paint(p, box, text, {font, QColor(0, 0, 0, 0), 8, 0.2, 3, ratio});
            }
            int darkest = 255;
            for (int y = 0; y < shadow.height(); ++y) {
                for (int x = 0; x < shadow.width(); ++x)
                    darkest = std::min(darkest, qGray(shadow.pixel(x, y)));
            }
            EXPECT_LT(darkest, 235) << text.toStdString() << " at " << ratio;
            EXPECT_EQ(qGray(shadow.pixel(2, 2)), 255);
        }
    }
}

}  // namespace
}  // namespace budtick::face
