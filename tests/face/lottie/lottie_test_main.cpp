#include <QCoreApplication>
#include <gtest/gtest.h>

// The player's wake-up timer needs an event dispatcher; nothing here needs a display.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
