#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace budtick::platform {

// Runs `then` once the first paint of `window` has been handled: the frame is painted and
// flushed to the screen before the event loop takes its next event. For work that the first
// frame does not need. Header-only, so that the benchmark's bare reference window can use it.
inline void whenFirstFramePainted(QWidget* window, std::function<void()> then)
{
    class Watcher final : public QObject {
    public:
        Watcher(QWidget* watched, std::function<void()> work)
            : QObject(watched)
            , m_work(std::move(work))
        {
            watched->installEventFilter(this);
        }

        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_work();
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }

    private:
        std::function<void()> m_work;
    };
    new Watcher(window, std::move(then));
}

// For the start-up benchmark (BUDTICK_TRACE_STARTUP=1): one line on stderr with the wall-clock
// time and the process's CPU time so far, in nanoseconds, and its minor page faults (each a page
// touched for the first time), once the first frame is on screen:
//
//     startup: first frame painted realtime_ns=1765900000123456789 cpu_ns=84512345 minflt=2750
//
// It watches from the application, whose filters see an event before the window's own: its line
// comes before the work that whenFirstFramePainted() put off until the first frame.
inline void traceFirstFrame(QWidget* window)
{
    class Tracer final : public QObject {
    public:
        explicit Tracer(QWidget* watched)
            : QObject(watched)
            , m_watched(watched)
        {
            QCoreApplication::instance()->installEventFilter(this);
        }

        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == m_watched && event->type() == QEvent::Paint) {
                QCoreApplication::instance()->removeEventFilter(this);
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        report();
                        deleteLater();
                    },
                    Qt::QueuedConnection);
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
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::fprintf(stderr, "startup: first frame painted realtime_ns=%lld cpu_ns=%lld minflt=%ld\n",
                         static_cast<long long>(wall.tv_sec) * 1'000'000'000LL + wall.tv_nsec,
                         static_cast<long long>(cpu.tv_sec) * 1'000'000'000LL + cpu.tv_nsec, usage.ru_minflt);
            std::fflush(stderr);
        }

        QObject* m_watched;
    };
    new Tracer(window);
}

// For the benchmark that counts paints (BUDTICK_TRACE_PAINTS=1): one line on stderr for each
// widget painted, naming its window, so that a window nobody sees can be shown to paint nothing.
// It costs a write for each widget painted, a tenth of a running second's CPU; a benchmark that
// counts only the plant's pictures sets BUDTICK_TRACE_PAINTS=plant instead.
//
//     paint: window main-window TimerDisplay
inline void tracePaints()
{
    class Tracer final : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && watched->isWidgetType()) {
                const QWidget* widget = static_cast<const QWidget*>(watched);
                std::fprintf(stderr, "paint: window %s %s\n", qPrintable(widget->window()->objectName()),
                             widget->metaObject()->className());
            }
            return false;
        }
    };
    QCoreApplication::instance()->installEventFilter(new Tracer(QCoreApplication::instance()));
}

}  // namespace budtick::platform
