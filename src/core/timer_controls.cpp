#include "timer_controls.h"

#include "stores.h"

namespace budtick::core::controls {
namespace {

bool hasSession(const Stores& stores) { return stores.sessions.activeSessionIndex().has_value(); }
bool running(const Stores& stores) { return stores.timer.status() == TimerStatus::Running; }

}  // namespace

bool toggle(Stores& stores) { return running(stores) ? pause(stores) : start(stores); }

bool start(Stores& stores)
{
    if (!hasSession(stores) || running(stores))
        return false;
    stores.timer.startTimer();
    return true;
}

bool pause(Stores& stores)
{
    if (!hasSession(stores) || !running(stores))
        return false;
    stores.timer.pauseTimer();
    return true;
}

bool skip(Stores& stores)
{
    if (!hasSession(stores))
        return false;
    (void)stores.timer.goToNextSession();
    return true;
}

bool restart(Stores& stores)
{
    if (!hasSession(stores))
        return false;
    stores.timer.resetTimer();
    return true;
}

bool setMuted(Stores& stores, bool muted)
{
    if (stores.settings.muted() == muted)
        return false;
    stores.settings.setMuted();
    return true;
}

}  // namespace budtick::core::controls
