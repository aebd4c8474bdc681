#include "logging.h"

#include <cstdio>
#include <string>

#include <QLoggingCategory>
#include <QString>

#include "core/log.h"

namespace budtick::platform {
namespace {

Q_LOGGING_CATEGORY(lcCore, "budtick.core")

void forward(core::log::Level level, std::string_view message)
{
    const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    switch (level) {
    case core::log::Level::Info:
        qCInfo(lcCore).noquote() << text;
        break;
    case core::log::Level::Warning:
        qCWarning(lcCore).noquote() << text;
        break;
    case core::log::Level::Error:
        qCCritical(lcCore).noquote() << text;
        break;
    }
}

}  // namespace

void routeLogging()
{
    qSetMessagePattern(QStringLiteral("budtick: %{if-debug}debug%{endif}%{if-info}info%{endif}"
                                      "%{if-warning}warning%{endif}%{if-critical}error%{endif}"
                                      "%{if-fatal}fatal%{endif}: %{message}"));
    // Debug lines only on request (QT_LOGGING_RULES="budtick.*.debug=true" turns them on).
    QLoggingCategory::setFilterRules(QStringLiteral("budtick.*.debug=false"));
    core::log::setSink(forward);
}

void writeLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace budtick::platform
