#include "stores.h"

#include "key_value_store.h"

namespace budtick::core {

Stores::Stores(const StoreServices& services)
    : sessions(services.storage, services.events)
    , settings(services.storage, services.events, services.alarmOutput, services.plants)
    , timer(services.storage, services.events, services.clock, services.ticks, sessions, settings)
{
    if (!services.storage || !services.storage->waitsToOpen())
        return;
    // Nothing stored could be read: what the stores hold now are the initial values.
    m_openedLate = services.storage->openedLate.connect(
        [this, sessionsAtStart = sessions.storedState(), settingsAtStart = settings.storedState()] {
            const bool planIsThisRuns = sessions.takeStored(sessionsAtStart);
            settings.takeStored(settingsAtStart);
            timer.takeStored(planIsThisRuns);
        });
}

}  // namespace budtick::core
