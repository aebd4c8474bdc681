#include "app_services.h"

#include "app/identity.h"
#include "core/key_value_store.h"
#include "core/stores.h"
#include "core/usage_events.h"
#include "platform/audio/qt_alarm_output.h"
#include "platform/data_folder.h"
#include "platform/qt_clock.h"
#include "style/theme.h"

namespace budtick::app {

AppServices::AppServices(const core::PlantAnimationsMap& plants)
    : m_storage(platform::openStateStore(IDENTIFIER))
    , m_usageEvents(std::make_unique<core::NullUsageEvents>())
    , m_clock(std::make_unique<platform::SystemWallClock>())
    , m_ticks(std::make_unique<platform::QtTickSource>())
    , m_alarmOutput(std::make_unique<platform::QtAlarmOutput>())
    , m_stores(std::make_unique<core::Stores>(
          core::StoreServices{m_storage.get(), *m_usageEvents, *m_clock, *m_ticks, *m_alarmOutput, plants}))
    , m_theme(std::make_unique<style::ThemeProvider>(m_storage.get(), *m_usageEvents))
{
}

AppServices::~AppServices() = default;

}  // namespace budtick::app
