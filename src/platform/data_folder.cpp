#include "data_folder.h"

#include <QStandardPaths>

#include "core/key_value_store.h"
#include "qt_clock.h"

namespace budtick::platform {

std::filesystem::path dataFolder(std::string_view identifier)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / std::string(identifier);
}

std::unique_ptr<core::KeyValueStore> openStateStore(std::string_view identifier)
{
    auto store = core::SqliteKeyValueStore::openWhenPossible(dataFolder(identifier) / core::STATE_DATABASE_FILE);
    // Pending changes (a locked or full database, one not open yet) are retried on the
    // user-interface thread's timers, not only at the next change.
    store->retryPendingWith(std::make_shared<QtTickSource>());
    return store;
}

}  // namespace budtick::platform
