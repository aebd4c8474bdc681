#include "data_folder.h"

#include <system_error>

#include <QStandardPaths>

#include "core/key_value_store.h"
#include "core/log.h"

namespace budtick::platform {

std::filesystem::path dataFolder(std::string_view identifier)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / std::string(identifier);
}

std::unique_ptr<core::KeyValueStore> openStateStore(std::string_view identifier)
{
    const std::filesystem::path folder = dataFolder(identifier);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        core::log::warning("cannot create the data folder " + folder.string() + ": " + ec.message());
        return nullptr;
    }
    std::string error;
    auto store = core::SqliteKeyValueStore::open(folder / core::STATE_DATABASE_FILE, &error);
    if (!store) {
        core::log::warning("the state store is not available, nothing will be saved: " + error);
        return nullptr;
    }
    return store;
}

}  // namespace budtick::platform
