#pragma once

#include <cstdio>
#include <ctime>

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace budtick::platform {

// The moment a window's first frame is on screen, for the start-up benchmark: once the first
// paint of `window` has been handled (the frame is painted and flushed before the event loop
// takes its next event), one line goes to stderr with the wall-clock time and the process's
// CPU time so far, both in nanoseconds:
//
//     startup: first frame painted realtime_ns=1765900000123456789 cpu_ns=84512345
//
// Header-only, so that the bare reference window of the benchmark reports the same way.
class FirstFrameTrace final : public QObject {
public:
    explicit FirstFrameTrace(QWidget* window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [] { report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void report()
    {
        timespec wall{};
        timespec cpu{};
        clock_gettime(CLOCK_REALTIME, &wall);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::fprintf(stderr, "startup: first frame painted realtime_ns=%lld cpu_ns=%lld\n",
                     static_cast<long long>(wall.tv_sec) * 1'000'000'000LL + wall.tv_nsec,
                     static_cast<long long>(cpu.tv_sec) * 1'000'000'000LL + cpu.tv_nsec);
        std::fflush(stderr);
    }

    bool m_seen = false;
};

}  // namespace budtick::platform
