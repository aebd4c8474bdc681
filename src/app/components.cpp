#include "components.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace budtick::app {

void QtProcessControl::restart()
{
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    QCoreApplication::exit(0);
}

void QtProcessControl::exit(int code) { QCoreApplication::exit(code); }

bool DesktopUrlOpener::open(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

core::CommandResult UnconfiguredUpdater::call(std::string_view operation, const nlohmann::ordered_json&)
{
    return core::CommandError{core::CommandError::Kind::Failed,
                              std::string(operation) + ": no release server is configured in this build"};
}

}  // namespace budtick::app
