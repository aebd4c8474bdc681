#include "app/app_icon.h"

#include <QImage>
#include <gtest/gtest.h>

namespace budtick::app {
namespace {

// The window system is offered every size there is a file for, each the file's own picture; a
// size in between is the next larger file scaled down, and a size past the largest is the largest.
TEST(app_icon_test, offers_each_file_and_reads_the_nearest_larger_one)
{
    const QString pattern = QStringLiteral(":/icons/app-icon-%1.png");
    const QIcon icon = sizedFilesIcon(pattern, {64, 16, 32});
    ASSERT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}}));

    const auto picture = [&icon](int size) {
        return icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage file32 = QImage(pattern.arg(32)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(file32.isNull());
    EXPECT_EQ(picture(32), file32);
    EXPECT_EQ(picture(24).size(), QSize(24, 24));
    EXPECT_EQ(icon.actualSize(QSize(256, 256)), QSize(64, 64));
    EXPECT_EQ(picture(256).size(), QSize(64, 64));
}

}  // namespace
}  // namespace budtick::app
