#pragma once

#include "session_store.h"
#include "settings_store.h"
#include "timer_store.h"

namespace budtick::core {

class AlarmOutput;
class KeyValueStore;
class TickSource;
class UsageEvents;
class WallClock;

// What the stores need from the outside world.
struct StoreServices {
    KeyValueStore* storage;  // null: nothing is saved, and each change warns so
    UsageEvents& events;
    const WallClock& clock;
    TickSource& ticks;
    AlarmOutput& alarmOutput;
    const PlantAnimationsMap& plants;
};

// The three stores of the main window, each loaded from its entry when constructed. When the
// key/value store could not be opened then, they load it as soon as it opens, keeping the
// changes made meanwhile.
struct Stores {
    explicit Stores(const StoreServices& services);

    SessionStore sessions;
    SettingsStore settings;
    TimerStore timer;

private:
    Signal<>::ScopedConnection m_openedLate;
};

}  // namespace budtick::core
