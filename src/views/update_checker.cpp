#include "update_checker.h"

#include <QPointer>

#include "core/log.h"
#include "kit/toast_area.h"
#include "log_category.h"

namespace budtick::views {
namespace {

using Json = nlohmann::ordered_json;

std::string textOf(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return "undefined";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// A whole number of bytes from a progress message, 0 when it is absent or not a number.
std::uint64_t bytesOf(const Json& data, const char* key)
{
    if (!data.is_object())
        return 0;
    const auto it = data.find(key);
    return it != data.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

}  // namespace

const char* toString(UpdateChecker::Status status)
{
    switch (status) {
    case UpdateChecker::Status::Idle:
        return "idle";
    case UpdateChecker::Status::Available:
        return "available";
    case UpdateChecker::Status::None:
        return "none";
    case UpdateChecker::Status::Error:
        return "error";
    }
    return "idle";
}

UpdateChecker::UpdateChecker(core::Commands& commands, std::string windowLabel, QObject* parent)
    : QObject(parent)
    , m_commands(commands)
    , m_label(std::move(windowLabel))
{
}

void UpdateChecker::start()
{
    if (m_started)
        return;
    m_started = true;
    const QPointer<UpdateChecker> self(this);
    m_commands.invokeLater(m_label, "app:version", nullptr, [self](const core::CommandResult& result) {
        if (self && result.ok() && result.value().is_string()) {
            self->m_version = QString::fromStdString(result.value().get<std::string>());
            Q_EMIT self->changed();
        }
    });
    checkForUpdates();
}

void UpdateChecker::checkForUpdates()
{
    const QPointer<UpdateChecker> self(this);
    m_commands.invokeLater(m_label, "updater:check", nullptr, [self](const core::CommandResult& result) {
        if (!self)
            return;
        if (!result.ok()) {
            core::log::error(LOG, result.error().message);
            self->setStatus(Status::Error);
            return;
        }
        if (result.value().is_null()) {
            self->setStatus(Status::None);
            return;
        }
        self->m_updateInfo = result.value();
        if (self->m_toasts) {
            const std::optional<Json> record = self->m_updateInfo;
            self->m_toasts->show(QStringLiteral("Update available"), kit::ToastKind::Info, TOAST_LIFETIME_MS,
                                 kit::ToastAction{QStringLiteral("Update now"), [self, record] {
                                                      if (self)
                                                          self->downloadUpdate(record);
                                                  }});
        }
        self->setStatus(Status::Available);
    });
}

void UpdateChecker::downloadUpdate(const std::optional<Json>& record)
{
    if (!record || !record->is_object())
        return;
    core::log::info(LOG,
                    "found update " + textOf(*record, "version") + " from " + textOf(*record, "date") + " with notes "
                        + textOf(*record, "body"));
    // Each download keeps its own counts.
    struct Counts {
        std::uint64_t downloaded = 0;
        std::uint64_t total = 0;
    };
    auto counts = std::make_shared<Counts>();
    const QPointer<UpdateChecker> self(this);
    const Json args{{"handle", record->contains("handle") ? (*record)["handle"] : Json(nullptr)}};
    m_commands.invokeLater(
        m_label, "updater:download-and-install", args,
        [self](const core::CommandResult& result) {
            if (!result.ok()) {
                core::log::error(LOG, "the update was not installed: " + result.error().message);
                return;
            }
            if (self)
                (void)self->m_commands.invoke(self->m_label, "process:restart");
        },
        [counts](const Json& message) {
            const std::string event = message.is_object() && message.contains("event") && message["event"].is_string()
                ? message["event"].get<std::string>()
                : std::string();
            const Json data = message.is_object() && message.contains("data") ? message["data"] : Json(nullptr);
            if (event == "Started") {
                const bool known =
                    data.is_object() && data.contains("contentLength") && !data["contentLength"].is_null();
                counts->total = bytesOf(data, "contentLength");
                core::log::info(LOG,
                                "started downloading " + (known ? std::to_string(counts->total) : std::string("null"))
                                    + " bytes");
            } else if (event == "Progress") {
                counts->downloaded += bytesOf(data, "chunkLength");
                core::log::info(
                    LOG, "downloaded " + std::to_string(counts->downloaded) + " from " + std::to_string(counts->total));
            } else if (event == "Finished") {
                core::log::info(LOG, "download finished");
            }
        });
}

void UpdateChecker::setStatus(Status status)
{
    m_status = status;
    Q_EMIT changed();
}

}  // namespace budtick::views
