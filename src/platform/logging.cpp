#include "logging.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QLoggingCategory>
#include <QString>

#include "core/log.h"

namespace budtick::platform {
namespace {

// The Qt category of each name the plain C++ modules log under, made at its first line and kept
// for the rest of the run (a category holds on to its name).
const QLoggingCategory& categoryNamed(std::string_view name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<QLoggingCategory>, std::less<>> categories;
    const std::lock_guard lock(mutex);
    auto it = categories.find(name);
    if (it == categories.end()) {
        it = categories.emplace(std::string(name), nullptr).first;
        it->second = std::make_unique<QLoggingCategory>(it->first.c_str());
    }
    return *it->second;
}

void forward(core::log::Level level, std::string_view category, std::string_view message)
{
    const QLoggingCategory& to = categoryNamed(category);
    const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    switch (level) {
    case core::log::Level::Info:
        qCInfo(to).noquote() << text;
        break;
    case core::log::Level::Warning:
        qCWarning(to).noquote() << text;
        break;
    case core::log::Level::Error:
        qCCritical(to).noquote() << text;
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
