/*
 * Runs the update flow over asynchronous commands. start() asks for the version and checks for an
 * update; a record that comes back is stored, offered in a toast and announced through changed().
 * downloadUpdate() then has the update installed, turns progress messages into m_download and
 * finally asks for a restart. Answers can arrive after this object is gone, so the callbacks hold
 * a QPointer and test it before touching any member.
 */
#include "update_checker.h"

#include <QPointer>

#include "core/log.h"
#include "kit/toast.h"
#include "kit/toast_area.h"
#include "log_category.h"

namespace budtick::views {
namespace {

using Json = nlohmann::ordered_json;

// Text of a field for the log: a string comes without quotes, other values as JSON, and a missing
// or null field as "undefined".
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
    // A fraction such as 10.5 is not an integer to the JSON library and counts as 0.
    if (it == data.end() || !it->is_number_integer())
        return 0;
    // A negative number gives 0; converted to unsigned, -1 would become 18446744073709551615.
    return it->is_number_unsigned() || it->get<std::int64_t>() >= 0 ? it->get<std::uint64_t>() : 0;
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
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new status is not handled above.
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
        // A failed or non-string answer leaves the version empty and emits nothing.
        if (self && result.ok() && result.value().is_string()) {
            self->m_version = QString::fromStdString(result.value().get<std::string>());
            Q_EMIT self->changed();
        }
    });
    // This does not wait for the version: the two answers are handled independently, in whichever
    // order they come.
    checkForUpdates();
}

// Falls back to Self for no record, a record that is not an object, and a missing, non-string or
// unknown "install". Only the two exact strings below lead elsewhere.
UpdateChecker::Route UpdateChecker::routeOf(const std::optional<Json>& record)
{
    if (!record || !record->is_object())
        return Route::Self;
    const auto install = record->find("install");
    if (install == record->end() || !install->is_string())
        return Route::Self;
    if (*install == "package-manager")
        return Route::PackageManager;
    if (*install == "by-hand")
        return Route::ByHand;
    return Route::Self;
}

QString UpdateChecker::howToUpdate(Route route)
{
    switch (route) {
    case Route::Self:
        return {};
    case Route::PackageManager:
        return QStringLiteral("Update through your system's package manager");
    case Route::ByHand:
        return QStringLiteral("Install the new version by hand");
    }
    return {};
}

// The answer has three outcomes: a failure gives Error, a null value means there is no update and
// gives None, and any other value is taken as the update record and gives Available.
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
        // Stored before setStatus(), because listeners to changed() may read updateInfo() and
        // route() straight away.
        self->m_updateInfo = result.value();
        if (self->m_toasts) {
            // The toast's action keeps its own copy, so a later check that replaces m_updateInfo
            // does not change what this toast downloads.
            const std::optional<Json> record = self->m_updateInfo;
            // A copy that cannot update itself is shown how instead: its action downloads nothing.
            kit::ToastAction action = routeOf(record) == Route::Self
                ? kit::ToastAction{QStringLiteral("Update now"),
                                   [self, record] {
                                       if (self)
                                           self->downloadUpdate(record);
                                   }}
                : kit::ToastAction{QStringLiteral("How to update"), [self] {
                                       if (self && self->m_showHowToUpdate)
                                           self->m_showHowToUpdate();
                                   }};
            // The id is kept so that setDownload() can find the toast again.
            self->m_toast = self->m_toasts->show(QStringLiteral("Update available"), kit::ToastKind::Info,
                                                 TOAST_LIFETIME_MS, std::move(action));
        }
        self->setStatus(Status::Available);
    });
}

void UpdateChecker::downloadUpdate(const std::optional<Json>& record)
{
    if (!record || !record->is_object())
        return;
    // A second press while one runs would start a second download racing the first.
    if (m_download.state == Download::State::Running)
        return;
    // Checked here as well as in the toast, so no caller can start a download for a copy that has
    // to be updated in another way.
    if (const Route route = routeOf(record); route != Route::Self) {
        core::log::info(LOG, "this copy cannot update itself: " + howToUpdate(route).toStdString());
        return;
    }
    core::log::info(LOG,
                    "found update " + textOf(*record, "version") + " from " + textOf(*record, "date") + " with notes "
                        + textOf(*record, "body"));
    // Set before the command is sent, so a second press is already refused. It also clears the
    // byte counts of an earlier failed attempt.
    setDownload({Download::State::Running, 0, std::nullopt});
    const QPointer<UpdateChecker> self(this);
    const Json args{{"handle", record->contains("handle") ? (*record)["handle"] : Json(nullptr)}};
    m_commands.invokeLater(
        m_label, "updater:download-and-install", args,
        [self](const core::CommandResult& result) {
            // A failure is logged even when this object is gone. The Failed state keeps the bytes
            // counted so far and permits a retry, since only Running blocks a new download.
            if (!result.ok()) {
                core::log::error(LOG, "the update was not installed: " + result.error().message);
                if (self)
                    self->setDownload({Download::State::Failed, self->m_download.received, self->m_download.total});
                return;
            }
            // The state stays Running after a success, so no other download can begin before the
            // restart.
            if (self)
                (void)self->m_commands.invoke(self->m_label, "process:restart");
        },
        [self](const Json& message) {
            if (!self)
                return;
            // A message without a string "event" gives an empty name, which matches no branch
            // below.
            const std::string event = message.is_object() && message.contains("event") && message["event"].is_string()
                ? message["event"].get<std::string>()
                : std::string();
            const Json data = message.is_object() && message.contains("data") ? message["data"] : Json(nullptr);
            Download download = self->m_download;
            if (event == "Started") {
                const bool known =
                    data.is_object() && data.contains("contentLength") && !data["contentLength"].is_null();
                download.total = known ? std::optional<std::uint64_t>(bytesOf(data, "contentLength")) : std::nullopt;
                core::log::info(LOG,
                                "started downloading " + (known ? std::to_string(*download.total) : std::string("null"))
                                    + " bytes");
            } else if (event == "Progress") {
                // Each message carries the size of one chunk, not a running total: chunks of 1000
                // and 500 bytes give 1500.
                download.received += bytesOf(data, "chunkLength");
                core::log::info(LOG,
                                "downloaded " + std::to_string(download.received) + " from "
                                    + std::to_string(download.total.value_or(0)));
            } else if (event == "Finished") {
                core::log::info(LOG, "download finished");
            }
            // "Finished" and unknown events leave the copy unchanged, and setDownload() then emits
            // nothing.
            self->setDownload(download);
        });
}

void UpdateChecker::setStatus(Status status)
{
    // Emitted even when the status stays the same, since a repeated check may have brought a new
    // record.
    m_status = status;
    Q_EMIT changed();
}

void UpdateChecker::setDownload(Download download)
{
    if (download == m_download)
        return;
    // Stored first, because the toast and the listeners work from the new state. The toast may
    // have expired, so it is looked up by id each time and skipped when it is gone. After a
    // failure its button is enabled again; a toast that only explains how to update is left alone.
    m_download = download;
    // The toast's "Update now" waits while a download runs, as the banner's does.
    if (kit::Toast* toast = m_toasts ? m_toasts->toast(m_toast) : nullptr;
        toast && routeOf(m_updateInfo) == Route::Self)
        toast->setActionEnabled(m_download.state != Download::State::Running);
    Q_EMIT downloadChanged();
}

}  // namespace budtick::views
