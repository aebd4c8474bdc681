#pragma once

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QWidget>

namespace budtick::testing {

// Runs the event loop until `done` holds. The limit is a safety net for a broken build, not a
// measure of speed: callers assert on the outcome, never on the time taken.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Outside a running event loop deleteLater() would wait forever.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Shows the window and waits until it is active, so focus events are delivered.
inline bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return waitUntil([&window] { return window.isActiveWindow(); });
}

inline void pressKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

inline void sendEnter(QWidget* target)
{
    const QPointF centre(target->width() / 2.0, target->height() / 2.0);
    QEnterEvent enter(centre, target->mapTo(target->window(), centre), target->mapToGlobal(centre));
    QApplication::sendEvent(target, &enter);
}

inline void sendLeave(QWidget* target)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);
}

}  // namespace budtick::testing
