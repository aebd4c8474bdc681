#include "qt_clock.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace budtick::platform {
namespace {

class QtRepeatingTimer final : public core::RepeatingTimer {
public:
    QtRepeatingTimer(int periodMs, std::function<void()> onTick)
        : m_timer(new QTimer)
    {
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(periodMs);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [callback = std::move(onTick)] {
            // Copied so that the callback may destroy this timer while it runs.
            auto run = callback;
            run();
        });
        m_timer->start();
    }

    ~QtRepeatingTimer() override
    {
        stop();
        // The timer may be firing right now; let the event loop delete it afterwards.
        if (m_timer)
            m_timer->deleteLater();
    }

    void stop() override
    {
        if (m_timer)
            m_timer->stop();
    }

private:
    QPointer<QTimer> m_timer;
};

}  // namespace

std::int64_t SystemWallClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

std::unique_ptr<core::RepeatingTimer> QtTickSource::startRepeating(int periodMs, std::function<void()> onTick)
{
    return std::make_unique<QtRepeatingTimer>(periodMs, std::move(onTick));
}

}  // namespace budtick::platform
