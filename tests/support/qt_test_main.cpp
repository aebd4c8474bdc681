#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests run without a display; set the platform before QApplication exists (and before
// test discovery at build time, which runs this binary too).
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
