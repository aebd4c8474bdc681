#pragma once

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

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

// The descendant of `parent` of type T named `name`, as the tests reach a window's parts. A
// missing one fails the test with its name and ends it, instead of a crash on a null pointer
// further on; to check that a child is absent, call findChild() directly.
template <typename T> T* namedChild(const QObject* parent, const QString& name)
{
    T* child = parent ? parent->findChild<T*>(name) : nullptr;
    if (!child) {
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named \"" << name.toStdString() << "\" in "
                      << (parent ? parent->objectName().toStdString() : std::string("(null)"));
        throw std::runtime_error("missing child " + name.toStdString());
    }
    return child;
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

// Whether two colours differ by at most `tolerance` in each channel: a step of rounding and
// antialiasing.
inline bool colourNear(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace budtick::testing
