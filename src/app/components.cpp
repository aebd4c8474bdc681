#include "components.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "instance.h"

namespace budtick::app {

void QtProcessControl::restart()
{
    // Run from an AppImage, the program's own file lives in the image's mount, which goes with
    // the process; the image itself (perhaps just updated) is what starts again.
    // Plainly, without this start's one-off commands; it waits for this copy to end and leave
    // the data folder to it.
    ::setenv(RESTART_VARIABLE, "1", 1);
    QProcess::startDetached(
        m_appImage.empty() ? QCoreApplication::applicationFilePath() : QString::fromStdString(m_appImage), {});
    QCoreApplication::exit(0);
}

void QtProcessControl::exit(int code) { QCoreApplication::exit(code); }

bool DesktopUrlOpener::open(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

void replyLater(core::Commands::Reply reply, core::CommandResult result)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reply = std::move(reply), result = std::move(result)] { reply(result); },
        Qt::QueuedConnection);
}

}  // namespace budtick::app
