#include "network_updater.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QThread>

#include "fetch/fetch_process.h"
#include "updater/files.h"
#include "updater/http_client.h"
#include "updater/minisign.h"

namespace budtick::app {
namespace {

using Json = nlohmann::ordered_json;

core::CommandResult failed(std::string message)
{
    return core::CommandError{core::CommandError::Kind::Failed, std::move(message)};
}

// Runs `action` on the event loop if `owner` is still there then. Calls posted from one thread
// run in the order they were posted.
void post(const QPointer<QObject>& owner, std::function<void()> action)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner, action = std::move(action)] {
            if (owner)
                action();
        },
        Qt::QueuedConnection);
}

// Runs `work` on a thread of its own and hands its result to `done` on the event loop. The
// thread goes when it ends; a program that quits first gives up its requests (`cancellation`)
// and waits for it, so that nothing it uses is torn down under it.
template <typename T>
void runInBackground(QObject* owner, std::function<T()> work, std::function<void(T)> done,
                     std::shared_ptr<fetch::Cancellation> cancellation = {})
{
    QThread* thread =
        QThread::create([owner = QPointer<QObject>(owner), work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<T>(work());
            post(owner, [done = std::move(done), result] { done(std::move(*result)); });
        });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread,
                     [thread, cancellation = std::move(cancellation)] {
                         if (cancellation)
                             cancellation->cancel();
                         thread->wait();
                     });
    thread->start();
}

std::optional<std::int64_t> handleOf(const Json& args)
{
    if (!args.is_object() || !args.contains("handle") || !args["handle"].is_number_integer())
        return std::nullopt;
    return args["handle"].get<std::int64_t>();
}

bool isSuccess(long status) { return status >= 200 && status < 300; }

}  // namespace

bool DetachedLauncher::start(const updater::Command& command)
{
    QStringList arguments;
    for (const std::string& argument : command.arguments)
        arguments << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(command.program), arguments);
}

Json updateRecordJson(std::int64_t handle, const updater::UpdateRecord& record)
{
    Json json = Json::object();
    json["handle"] = handle;
    json["currentVersion"] = record.currentVersion;
    json["version"] = record.version;
    json["date"] = record.date ? Json(*record.date) : Json(nullptr);
    json["body"] = record.body ? Json(*record.body) : Json(nullptr);
    json["manifest"] = record.manifest;
    return json;
}

NetworkUpdater::NetworkUpdater(UpdaterSettings settings, UpdaterEnvironment environment, ProcessControl& process,
                               InstallerLauncher& launcher, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_environment(std::move(environment))
    , m_process(process)
    , m_launcher(launcher)
    , m_cancellation(std::make_shared<fetch::Cancellation>())
{
}

NetworkUpdater::~NetworkUpdater() = default;

void NetworkUpdater::call(std::string_view operation, const Json& args, core::Commands::Reply reply,
                          core::Commands::Progress progress)
{
    if (operation == "updater:check") {
        check(std::move(reply));
        return;
    }
    const std::optional<std::int64_t> handle = handleOf(args);
    if (!handle || !m_pending.count(*handle)) {
        replyLater(std::move(reply), failed(std::string(operation) + ": no pending update with this handle"));
        return;
    }
    if (operation == "updater:install") {
        if (const Bytes verified = m_pending[*handle].verified)
            install(verified, std::move(reply));
        else
            replyLater(std::move(reply), failed("updater:install: the update has not been downloaded"));
        return;
    }
    const bool andInstall = operation == "updater:download-and-install";
    if (!andInstall && operation != "updater:download") {
        replyLater(std::move(reply), failed(std::string(operation) + ": not an updater operation"));
        return;
    }
    download(*handle, std::move(progress),
             [this, handle = *handle, andInstall, reply = std::move(reply)](core::Result<Bytes> downloaded) {
                 if (!downloaded) {
                     reply(failed(downloaded.error().message));
                     return;
                 }
                 if (const auto pending = m_pending.find(handle); pending != m_pending.end())
                     pending->second.verified = *downloaded;
                 if (andInstall)
                     install(*downloaded, reply);
                 else
                     reply(Json(nullptr));
             });
}

updater::HttpRequest NetworkUpdater::request(std::string url, std::string accept) const
{
    return {std::move(url),
            std::move(accept),
            std::string(USER_AGENT_NAME) + "/" + m_environment.version,
            m_environment.extraCaFile,
            m_environment.fetchHelper,
            m_cancellation.get()};
}

void NetworkUpdater::check(core::Commands::Reply reply)
{
    if (m_settings.endpoint.empty()) {
        replyLater(std::move(reply), failed("updater:check: no release server is configured in this build"));
        return;
    }
    const std::string url = updater::expandEndpoint(
        m_settings.endpoint + std::string(ENDPOINT_PATH),
        {m_environment.version, m_environment.os, m_environment.arch, m_environment.bundleType});
    if (const core::Result<void> https = updater::requireHttps(url); !https) {
        replyLater(std::move(reply), failed(https.error().message));
        return;
    }
    const updater::HttpRequest request = this->request(url, "application/json");
    const UpdaterEnvironment environment = m_environment;
    runInBackground<core::Result<std::optional<updater::UpdateRecord>>>(
        this,
        [request, environment]() -> core::Result<std::optional<updater::UpdateRecord>> {
            const core::Result<updater::HttpResponse> answer = updater::httpGet(request);
            if (!answer)
                return core::Error{"no valid release manifest could be fetched: " + answer.error().message};
            if (answer->status == 204)
                return std::optional<updater::UpdateRecord>();
            if (!isSuccess(answer->status))
                return core::Error{"no valid release manifest could be fetched: the server answered status "
                                   + std::to_string(answer->status)};
            const std::string body(answer->body.begin(), answer->body.end());
            const core::Result<updater::ReleaseManifest> manifest = updater::readReleaseManifest(body);
            if (!manifest)
                return manifest.error();
            return updater::decideUpdate(
                *manifest, environment.version,
                updater::platformKeys(environment.os, environment.arch, environment.bundleType));
        },
        [this, reply = std::move(reply)](core::Result<std::optional<updater::UpdateRecord>> decision) {
            if (!decision) {
                reply(failed(decision.error().message));
                return;
            }
            if (!*decision) {
                reply(Json(nullptr));
                return;
            }
            const std::int64_t handle = m_nextHandle++;
            m_pending[handle] = Pending{**decision, nullptr};
            reply(updateRecordJson(handle, **decision));
        },
        m_cancellation);
}

void NetworkUpdater::download(std::int64_t handle, core::Commands::Progress progress,
                              std::function<void(core::Result<Bytes>)> done)
{
    const updater::UpdateRecord& record = m_pending.at(handle).record;
    const updater::HttpRequest request = this->request(record.url, "application/octet-stream");
    const std::string signature = record.signature;
    const std::string publicKey = m_settings.publicKey;
    const QPointer<QObject> self(this);
    // Progress goes to the caller as the parts arrive, each through the event loop, in order.
    const auto send = [self, progress](Json message) {
        if (progress)
            post(self, [progress, message = std::move(message)] { progress(message); });
    };
    runInBackground<core::Result<Bytes>>(
        this,
        [request, signature, publicKey, send]() -> core::Result<Bytes> {
            // The download is checked against the signature whatever the transport; plain http is
            // refused all the same, as for the release server.
            if (const core::Result<void> https = updater::requireHttps(request.url); !https)
                return https.error();
            updater::HttpBodyEvents events;
            events.started = [&send](std::optional<std::uint64_t> length) {
                send(Json{{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
            };
            events.part = [&send](std::span<const std::uint8_t> part) {
                send(Json{{"event", "Progress"}, {"data", {{"chunkLength", part.size()}}}});
            };
            core::Result<updater::HttpResponse> answer = updater::httpGet(request, events);
            if (!answer)
                return core::Error{"the download failed: " + answer.error().message};
            if (!isSuccess(answer->status))
                return core::Error{"the download failed with status " + std::to_string(answer->status)};
            send(Json{{"event", "Finished"}});
            const core::Result<updater::PublicKey> key = updater::readPublicKey(publicKey);
            if (!key)
                return core::Error{"the release-signing key of this build cannot be read: " + key.error().message};
            if (const core::Result<void> verified = updater::verifySignature(answer->body, signature, *key); !verified)
                return verified.error();
            return std::make_shared<const std::vector<std::uint8_t>>(std::move(answer->body));
        },
        std::move(done), m_cancellation);
}

void NetworkUpdater::install(Bytes bytes, core::Commands::Reply reply)
{
    // What the file work leaves for the event loop: an installer to start, or nothing (an
    // AppImage replaced in place, which the views restart).
    const UpdaterEnvironment environment = m_environment;
    runInBackground<core::Result<std::optional<updater::Command>>>(
        this,
        [bytes, environment]() -> core::Result<std::optional<updater::Command>> {
            const updater::InstallerKind kind = updater::detectInstaller(*bytes);
#if defined(_WIN32)
            std::vector<std::uint8_t> installer = *bytes;
            updater::InstallerKind installerKind = kind;
            if (kind == updater::InstallerKind::Zip) {
                core::Result<updater::ExtractedInstaller> extracted = updater::firstInstallerInZip(*bytes);
                if (!extracted)
                    return extracted.error();
                installer = std::move(extracted->bytes);
                installerKind = extracted->kind;
            }
            if (installerKind != updater::InstallerKind::Exe && installerKind != updater::InstallerKind::Msi)
                return core::Error{"the download is neither a Windows installer nor a ZIP archive holding one"};
            const bool isExe = installerKind == updater::InstallerKind::Exe;
            const core::Result<std::string> file =
                updater::writeNewPrivateFile(environment.temporaryFolder, isExe ? "exe" : "msi", installer);
            if (!file)
                return file.error();
            if (isExe)
                return std::optional<updater::Command>(
                    updater::Command{*file, updater::exeInstallerArguments(environment.programArguments)});
            const char* systemRoot = std::getenv("SYSTEMROOT");
            return std::optional<updater::Command>(
                updater::msiCommand(*file, systemRoot ? std::optional<std::string>(systemRoot) : std::nullopt,
                                    environment.programArguments));
#else
            // Here only a copy running as an AppImage replaces itself; any other copy came from a
            // package (or a build), which its own tools update.
            if (kind != updater::InstallerKind::AppImage || environment.appImage.empty())
                return core::Error{"this copy was installed by the system's package manager; update it there"};
            if (const core::Result<void> replaced = updater::replaceFileAtomically(environment.appImage, *bytes);
                !replaced)
                return replaced.error();
            return std::optional<updater::Command>();
#endif
        },
        [this, reply = std::move(reply)](core::Result<std::optional<updater::Command>> installer) {
            if (!installer) {
                reply(failed(installer.error().message));
                return;
            }
            if (!*installer) {
                reply(Json(nullptr));
                return;
            }
            if (!m_launcher.start(**installer)) {
                reply(failed("the installer could not be started"));
                return;
            }
            m_process.exit(0);
        });
}

}  // namespace budtick::app
