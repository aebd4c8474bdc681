// The reference for the benchmarks: an empty 700 x 700 Qt Widgets window and nothing else, with
// the same first-frame report as the program (BUDTICK_TRACE_STARTUP=1). With BENCH_BARE_TICK=1 it
// repaints a readout-sized region (200 x 80) once a second, as a running timer must at the least:
// the floor for the CPU of a running session.

#include <cstdlib>

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "platform/first_frame.h"

namespace {

class BareWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv(ticks * 40 % 360, 60, 230));
    }

public:
    int ticks = 0;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(700, 700);
    const char* trace = std::getenv("BUDTICK_TRACE_STARTUP");
    if (trace && trace[0] == '1')
        budtick::platform::traceFirstFrame(&window);
    QTimer tick;
    const char* ticking = std::getenv("BENCH_BARE_TICK");
    if (ticking && ticking[0] == '1') {
        QObject::connect(&tick, &QTimer::timeout, &window, [&window] {
            ++window.ticks;
            window.update(250, 310, 200, 80);
        });
        tick.start(1000);
    }
    window.show();
    return QApplication::exec();
}
