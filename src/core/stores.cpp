#include "stores.h"

namespace budtick::core {

Stores::Stores(const StoreServices& services)
    : sessions(services.storage, services.events)
    , settings(services.storage, services.events, services.alarmOutput, services.plants)
    , timer(services.storage, services.events, services.clock, services.ticks, sessions, settings)
{
}

}  // namespace budtick::core
