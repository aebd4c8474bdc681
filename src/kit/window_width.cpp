/*
 * An event filter, owned by the widget, reports its window's width through a callback. Showing or
 * reparenting the widget looks the window up again, and a resize of that window reports directly.
 * Both paths end in report(), which drops repeated widths.
 */
#include "window_width.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace budtick::kit {
namespace {

class WindowWidthWatch final : public QObject {
public:
    WindowWidthWatch(QWidget* widget, std::function<void(int)> apply)
        : QObject(widget)
        , m_widget(widget)
        , m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
        rewatch();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_widget && (type == QEvent::ParentChange || type == QEvent::Show))
            rewatch();
        else if (watched == m_window && type == QEvent::Resize)
            report();
        return false;
    }

private:
    void rewatch()
    {
        QWidget* window = m_widget->window();
        if (window != m_window) {
            // When the widget is its own window, its filter must stay to catch later reparenting.
            if (m_window && m_window != m_widget)
                m_window->removeEventFilter(this);
            m_window = window;
            if (m_window != m_widget)
                m_window->installEventFilter(this);
        }
        report();
    }

    void report()
    {
        const int width = m_window->width();
        if (width == m_last)
            return;
        m_last = width;
        m_apply(width);
    }

    QWidget* m_widget;
    // Becomes null if the window is destroyed first, so rewatch() never touches a dead one.
    QPointer<QWidget> m_window;
    std::function<void(int)> m_apply;
    // No width is negative, so the first report always goes through.
    int m_last = -1;
};

}  // namespace

void followWindowWidth(QWidget* widget, std::function<void(int windowWidth)> apply)
{
    new WindowWidthWatch(widget, std::move(apply));
}

}  // namespace budtick::kit
