#include "app_services.h"

#include <cstdlib>
#include <string_view>

#include "app/identity.h"
#include "app_config.h"
#include "core/history.h"
#include "core/log.h"
#include "core/stores.h"
#include "core/usage_events.h"
#include "face/lottie/kept_picture.h"
#include "log_category.h"
#include "platform/data_folder.h"
#include "platform/lazy_alarm_output.h"
#include "platform/qt_clock.h"
#include "storage/database.h"
#include "storage/history_table.h"
#include "storage/sqlite_key_value_store.h"
#include "style/theme.h"
#include "usage/usage_client.h"

namespace budtick::app {
namespace {

// The sending client, kept in state.sqlite3 beside the stores' entries; nothing is sent without
// a token or when the user's environment says DO_NOT_TRACK=1.
std::unique_ptr<core::UsageEvents> usageClient()
{
    const AnalyticsSettings compiled = compiledAnalyticsSettings();
    usage::UsageSettings settings;
    settings.token = compiled.token;
    settings.host = compiled.host;
    settings.doNotTrack = usage::doNotTrackRequested(std::getenv("DO_NOT_TRACK"));
    // The user's choice is in the settings, which are read after the client is made.
    usage::ClientOptions options;
    options.waitForConsent = true;
    core::Result<std::unique_ptr<usage::UsageClient>> client =
        usage::UsageClient::create(settings, platform::dataFolder(IDENTIFIER) / storage::STATE_DATABASE_FILE,
                                   std::make_shared<usage::CurlTransport>(settings.extraCaFile), nullptr, options);
    if (!client) {
        core::log::error(LOG, "usage events are off: " + client.error().message);
        return std::make_unique<core::NullUsageEvents>();
    }
    return std::move(*client);
}

}  // namespace

std::unique_ptr<storage::SqliteKeyValueStore> openStateStore(std::string_view identifier)
{
    auto store =
        storage::SqliteKeyValueStore::openWhenPossible(platform::dataFolder(identifier) / storage::STATE_DATABASE_FILE);
    // Pending changes (a locked or full database, one not open yet) are retried on the
    // user-interface thread's timers, not only at the next change.
    store->retryPendingWith(std::make_shared<platform::QtTickSource>());
    return store;
}

AppServices::AppServices(const core::PlantAnimationsMap& plants)
    : m_storage(openStateStore(IDENTIFIER))
    , m_usageEvents(usageClient())
    , m_clock(std::make_unique<platform::SystemWallClock>())
    , m_ticks(std::make_unique<platform::QtTickSource>())
    , m_alarmOutput(std::make_unique<platform::LazyAlarmOutput>())
    , m_stores(std::make_unique<core::Stores>(
          core::StoreServices{m_storage.get(), *m_usageEvents, *m_clock, *m_ticks, *m_alarmOutput, plants}))
    , m_theme(std::make_unique<style::ThemeProvider>(m_storage.get(), *m_usageEvents))
    , m_history(std::make_unique<storage::HistoryTable>(*m_storage))
    , m_keptPicture(std::make_unique<face::KeptPicture>(platform::cacheFolder(IDENTIFIER) / "plant-picture",
                                                        std::string(VERSION)))
    , m_usageClient(dynamic_cast<usage::UsageClient*>(m_usageEvents.get()))
{
    if (!m_usageClient)
        return;
    // Honoured at once: turned off, what is queued is dropped.
    const auto follow = [this] { m_usageClient->setAllowed(m_stores->settings.usageStatistics()); };
    m_settingsChanged = m_stores->settings.changed.connect(follow);
    follow();
}

AppServices::~AppServices() = default;

}  // namespace budtick::app
