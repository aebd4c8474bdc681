// Throwaway previewer: renders frames of a plant animation with rlottie and lays
// them out on a contact sheet, each frame inside a round "face" the way the
// timer shows it (scene fills the circle's inner square).
//
//   plantpreview DOC.json OUT.png SIZE FRAME[,FRAME...] [COLUMNS] [FACE-COLOUR]
//
// rlottie samples image layers without smoothing, so every frame is rendered at
// twice SIZE and scaled down smoothly.
#include <rlottie.h>

#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s DOC.json OUT.png SIZE FRAMES [COLUMNS] [FACE-COLOUR]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string json = f.readAll().toStdString();
    auto anim = rlottie::Animation::loadFromData(json, argv[1], "");
    if (!anim) {
        std::fprintf(stderr, "rlottie refused %s\n", argv[1]);
        return 1;
    }
    const int size = QString::fromLocal8Bit(argv[3]).toInt();
    const QStringList frames = QString::fromLocal8Bit(argv[4]).split(',');
    const int columns = argc > 5 ? QString::fromLocal8Bit(argv[5]).toInt() : 5;
    const QColor faceColour(argc > 6 ? QString::fromLocal8Bit(argv[6]) : QStringLiteral("#f4eee2"));

    const int face = int(std::ceil(size * std::sqrt(2.0)));
    const int label = std::max(14, size / 10);
    const int pad = 6;
    const int cellW = face + 2 * pad, cellH = face + 2 * pad + label;
    const int rows = (frames.size() + columns - 1) / columns;
    QImage sheet(cellW * std::min<int>(columns, frames.size()), cellH * rows, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x2b, 0x2d, 0x33));

    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font;
    font.setPixelSize(std::max(10, label - 4));
    p.setFont(font);

    for (int i = 0; i < frames.size(); ++i) {
        const int frame = frames[i].toInt();
        const int big = size * 2;
        QImage buf(big, big, QImage::Format_ARGB32_Premultiplied);
        buf.fill(Qt::transparent);
        rlottie::Surface surface(reinterpret_cast<uint32_t*>(buf.bits()), big, big, buf.bytesPerLine());
        anim->renderSync(frame, surface);
        const QImage small = buf.scaledToWidth(size, Qt::SmoothTransformation);

        const int x = (i % columns) * cellW + pad, y = (i / columns) * cellH + pad;
        p.setPen(Qt::NoPen);
        p.setBrush(faceColour);
        p.drawEllipse(QRectF(x, y, face, face));
        const int off = (face - size) / 2;
        p.drawImage(x + off, y + off, small);
        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        p.drawText(QRect(x, y + face, face, label + pad), Qt::AlignCenter, QStringLiteral("frame %1").arg(frame));
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
