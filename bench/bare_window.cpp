// The reference for the benchmarks: an empty 700 x 700 Qt Widgets window and nothing else, with
// the same first-frame report as the program (BUDTICK_TRACE_STARTUP=1).

#include <cstdlib>

#include <QApplication>
#include <QWidget>

#include "platform/first_frame.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(700, 700);
    const char* trace = std::getenv("BUDTICK_TRACE_STARTUP");
    if (trace && trace[0] == '1')
        budtick::platform::traceFirstFrame(&window);
    window.show();
    return QApplication::exec();
}
