#include "data_folder.h"

#include <QStandardPaths>

namespace budtick::platform {

std::filesystem::path dataFolder(std::string_view identifier)
{
    // GenericDataLocation, unlike AppDataLocation, appends no organisation or application name.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / std::string(identifier);
}

std::filesystem::path cacheFolder(std::string_view identifier)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return std::filesystem::path(base.toStdString()) / std::string(identifier);
}

}  // namespace budtick::platform
