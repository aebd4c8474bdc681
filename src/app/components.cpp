#include "components.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace budtick::app {

void QtProcessControl::restart()
{
    // Run from an AppImage, the program's own file lives in the image's mount, which goes with
    // the process; the image itself (perhaps just updated) is what starts again.
    QProcess::startDetached(m_appImage.empty() ? QCoreApplication::applicationFilePath()
                                               : QString::fromStdString(m_appImage),
                            QCoreApplication::arguments().mid(1));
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
