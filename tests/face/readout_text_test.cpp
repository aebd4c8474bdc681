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

// A tick draws again only what changes: the old picture with the changed area drawn anew is the
// new picture, to the pixel, and one digit changing is a small part of the text.
TEST(readout_text_test, a_change_draws_again_only_the_characters_that_change)
{
    style::registerFonts();
    const QRectF box(23.3, 40.6, 400, 76);
    struct Case {
        const char* before;
        const char* after;
        bool oneCharacter;
    };
    const Case cases[] = {
        {"24:59", "24:58", true},
        {"25:00", "24:59", false},
        {"10:00", "9:59", false},  // shorter: everything moves
        {"1:00:00", "59:59", false},
    };
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        const ReadoutText::Look look{style::monoFont(76, QFont::Medium), Qt::black, 8, 0.2, 3, ratio};
        for (const Case& c : cases) {
            const QString before = QString::fromLatin1(c.before);
            const QString after = QString::fromLatin1(c.after);
            ReadoutText readout;
            QImage drawn = canvas(QSize(450, 160), ratio);
            QPainter p(&drawn);
            readout.paint(p, box, before, look);
            const QRectF changed = ReadoutText().changedArea(box, before, after, look);
            const QRect exposed = changed.toAlignedRect();
            p.setClipRect(exposed);
            p.fillRect(exposed, Qt::white);
            readout.paint(p, box, after, look, exposed);
            p.end();

            QImage expected = canvas(QSize(450, 160), ratio);
            {
                QPainter e(&expected);
                ReadoutText().paint(e, box, after, look);
            }
            EXPECT_EQ(drawn, expected) << c.before << " to " << c.after << " at " << ratio;
            if (c.oneCharacter) {
                EXPECT_LT(changed.width(), box.width() / 4) << c.before << " at " << ratio;
            }
        }
        EXPECT_TRUE(ReadoutText().changedArea(box, "24:59", "24:59", look).isEmpty());
    }
}

}  // namespace
}  // namespace budtick::face
