#include "network_updater.h"

#include <cstdlib>
#if defined(_WIN32)
#include <fstream>
#include <iterator>
#endif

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

// Runs `action` on the event loop if `owner` is still there then. Calls posted from one thread
// run in the order they were posted.
void post(const QPointer<QObject>& owner, std::function<void()> action)
{
    // The application object receives the call, not the owner: a worker may post after the owner
    // has gone, and the QPointer is only looked at on the event loop. If the owner is gone by
    // then, the action, which may hold a bare `this`, does not run.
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
            // std::function copies its callable; the shared_ptr keeps such copies from copying the
            // result, which is moved out in the one call.
            auto result = std::make_shared<T>(work());
            post(owner, [done = std::move(done), result] { done(std::move(*result)); });
        });
    // Deleting the thread object also drops the quit connection below, whose context it is, so
    // quitting never waits on a thread that has long ended.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, thread,
                     [thread, cancellation = std::move(cancellation)] {
                         // Cancelled first, or the wait could last as long as a stalled request.
                         // install() passes no cancellation, so its file work is waited for to the
                         // end.
                         if (cancellation)
                             cancellation->cancel();
                         thread->wait();
                     });
    // Started last, so that even a thread that ends at once finds both connections made.
    thread->start();
}

// Only a JSON integer counts: 3 is taken, while 3.0, "3", a missing handle and arguments that are
// no object give nothing, which call() answers like an unknown handle.
std::optional<std::int64_t> handleOf(const Json& args)
{
    if (!args.is_object() || !args.contains("handle") || !args["handle"].is_number_integer())
        return std::nullopt;
    return args["handle"].get<std::int64_t>();
}

// 204 lies in this range too, so check() has to deal with it before asking here.
bool isSuccess(long status) { return status >= 200 && status < 300; }

}  // namespace

// The installer runs as a process of its own and outlives this one, which install() ends right
// after. True says that it started, not that it installed anything.
bool DetachedLauncher::start(const updater::Command& command)
{
    QStringList arguments;
    for (const std::string& argument : command.arguments)
        arguments << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(command.program), arguments);
}

// On Windows the answer is fixed. Elsewhere an AppImage path decides first: with both appImage and
// installedByPackage set, the route is still "self". The views returned are of string literals, so
// they stay valid.
std::string_view installRoute(const UpdaterEnvironment& environment)
{
#if defined(_WIN32)
    (void)environment;
    return "self";
#else
    if (!environment.appImage.empty())
        return "self";
    return environment.installedByPackage ? "package-manager" : "by-hand";
#endif
}

// A missing date or body is written as null, so the keys are there either way. The download's URL
// and signature get no keys of their own; download() finds them through the handle.
Json updateRecordJson(std::int64_t handle, const updater::UpdateRecord& record, std::string_view install)
{
    Json json = Json::object();
    json["handle"] = handle;
    json["currentVersion"] = record.currentVersion;
    json["version"] = record.version;
    json["date"] = record.date ? Json(*record.date) : Json(nullptr);
    json["body"] = record.body ? Json(*record.body) : Json(nullptr);
    json["manifest"] = record.manifest;
    json["install"] = install;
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
        replyLater(std::move(reply),
                   core::commandFailed(std::string(operation) + ": no pending update with this handle"));
        return;
    }
    if (operation == "updater:install") {
        if (const Download verified = m_pending[*handle].verified)
            install(verified, std::move(reply));
        else
            replyLater(std::move(reply), core::commandFailed("updater:install: the update has not been downloaded"));
        return;
    }
    const bool andInstall = operation == "updater:download-and-install";
    if (!andInstall && operation != "updater:download") {
        replyLater(std::move(reply), core::commandFailed(std::string(operation) + ": not an updater operation"));
        return;
    }
    // A copy that cannot replace itself has no use for the installer: nothing is fetched.
    if (const std::string_view route = installRoute(m_environment); route != "self") {
        replyLater(std::move(reply),
                   core::commandFailed(route == "package-manager"
                                           ? "this copy was installed by the system's package manager; update it there"
                                           : "this copy cannot update itself; install the new version by hand"));
        return;
    }
    download(*handle, std::move(progress),
             [this, handle = *handle, andInstall, reply = std::move(reply)](core::Result<Download> downloaded) {
                 if (!downloaded) {
                     reply(core::commandFailed(downloaded.error().message));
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
    // The values go by position. The User-Agent reads "budtick-updater/0.3.2" for version 0.3.2.
    // The cancellation is passed as a bare pointer; the shared_ptr held by the quit handler in
    // runInBackground() keeps it alive as long as the thread object, even if this updater goes
    // first.
    return {std::move(url),
            std::move(accept),
            std::string(USER_AGENT_NAME) + "/" + m_environment.version,
            m_environment.extraCaFile,
            m_environment.fetchHelper,
            m_cancellation.get(),
            0};
}

void NetworkUpdater::check(core::Commands::Reply reply)
{
    if (m_settings.endpoint.empty()) {
        replyLater(std::move(reply),
                   core::commandFailed("updater:check: no release server is configured in this build"));
        return;
    }
    const std::string url = updater::expandEndpoint(
        m_settings.endpoint + std::string(ENDPOINT_PATH),
        {m_environment.version, m_environment.os, m_environment.arch, m_environment.bundleType});
    if (const core::Result<void> https = updater::requireHttps(url); !https) {
        replyLater(std::move(reply), core::commandFailed(https.error().message));
        return;
    }
    updater::HttpRequest request = this->request(url, "application/json");
    request.maxBytes = m_environment.maxManifestBytes;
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
                reply(core::commandFailed(decision.error().message));
                return;
            }
            if (!*decision) {
                reply(Json(nullptr));
                return;
            }
            const std::int64_t handle = m_nextHandle++;
            m_pending[handle] = Pending{**decision, nullptr};
            reply(updateRecordJson(handle, **decision, installRoute(m_environment)));
        },
        m_cancellation);
}

void NetworkUpdater::download(std::int64_t handle, core::Commands::Progress progress,
                              std::function<void(core::Result<Download>)> done)
{
    // The handle must be in m_pending, as call() has made sure. The reference is used only until
    // the thread starts; the worker gets copies of the strings.
    const updater::UpdateRecord& record = m_pending.at(handle).record;
    updater::HttpRequest request = this->request(record.url, "application/octet-stream");
    request.maxBytes = m_environment.maxDownloadBytes;
    const std::string signature = record.signature;
    const std::string publicKey = m_settings.publicKey;
#if defined(_WIN32)
    const std::string folder = m_environment.temporaryFolder;
    const std::string name = "budtick-update";
#else
    // Beside the AppImage it replaces, so that the rename stays within one file system.
    const updater::PathParts target = updater::splitPath(m_environment.appImage);
    const std::string folder = target.folder;
    const std::string name = target.name;
#endif
    const QPointer<QObject> self(this);
    // Progress goes to the caller as it is reported, each through the event loop, in order.
    const auto send = [self, progress](Json message) {
        if (progress)
            post(self, [progress, message = std::move(message)] { progress(message); });
    };
    runInBackground<core::Result<Download>>(
        this,
        [request, folder, name, signature, publicKey, send]() -> core::Result<Download> {
            // The download is checked against the signature whatever the transport; plain http is
            // refused all the same, as for the release server.
            if (const core::Result<void> https = updater::requireHttps(request.url); !https)
                return https.error();
            // Read before the request, so that a key that cannot be used fails without fetching
            // anything.
            const core::Result<updater::PublicKey> key = updater::readPublicKey(publicKey);
            if (!key)
                return core::Error{"the release-signing key of this build cannot be read: " + key.error().message};
            std::uint64_t reported = 0;
            updater::DownloadEvents events;
            events.started = [&send](std::optional<std::uint64_t> length) {
                send(Json{{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
            };
            // `received` is the running total, while the caller is told the growth: totals of 4096
            // and then 10240 are sent as chunks of 4096 and 6144. The difference is unsigned, so
            // the total must never fall.
            events.progress = [&send, &reported](std::uint64_t received, std::optional<std::uint64_t>) {
                send(Json{{"event", "Progress"}, {"data", {{"chunkLength", received - reported}}}});
                reported = received;
            };
            core::Result<updater::VerifiedDownload> downloaded =
                updater::downloadVerified(request, folder, name, signature, *key, events);
            if (!downloaded)
                return downloaded.error();
            // Posted before the result, which follows when this returns, so the caller sees
            // Finished ahead of the reply. A failed download sends no Finished.
            send(Json{{"event", "Finished"}});
            return std::make_shared<updater::VerifiedDownload>(std::move(*downloaded));
        },
        std::move(done), m_cancellation);
}

void NetworkUpdater::install(Download download, core::Commands::Reply reply)
{
    // What the file work leaves for the event loop: an installer to start, or nothing (an
    // AppImage replaced in place, which the views restart).
    const UpdaterEnvironment environment = m_environment;
    runInBackground<core::Result<std::optional<updater::Command>>>(
        this,
        [download, environment]() -> core::Result<std::optional<updater::Command>> {
#if defined(_WIN32)
            updater::InstallerKind installerKind = download->kind();
            std::string file;
            if (installerKind == updater::InstallerKind::Zip) {
                // An archive is read back whole: what it holds must be unpacked to a file of its own.
                std::ifstream archive(download->path(), std::ios::binary);
                const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(archive), {}};
                core::Result<updater::ExtractedInstaller> extracted = updater::firstInstallerInZip(bytes);
                if (!extracted)
                    return extracted.error();
                installerKind = extracted->kind;
                const core::Result<std::string> written = updater::writeNewPrivateFile(
                    environment.temporaryFolder, installerKind == updater::InstallerKind::Exe ? "exe" : "msi",
                    extracted->bytes);
                if (!written)
                    return written.error();
                file = *written;
            } else if (installerKind == updater::InstallerKind::Exe || installerKind == updater::InstallerKind::Msi) {
                const std::string extension = installerKind == updater::InstallerKind::Exe ? ".exe" : ".msi";
                file = download->path() + extension;
                if (const core::Result<void> renamed = download->replace(file, 0600); !renamed)
                    return renamed.error();
            } else {
                return core::Error{"the download is neither a Windows installer nor a ZIP archive holding one"};
            }
            if (installerKind == updater::InstallerKind::Exe)
                return std::optional<updater::Command>(
                    updater::Command{file, updater::exeInstallerArguments(environment.programArguments)});
            const char* systemRoot = std::getenv("SYSTEMROOT");
            return std::optional<updater::Command>(
                updater::msiCommand(file, systemRoot ? std::optional<std::string>(systemRoot) : std::nullopt,
                                    environment.programArguments));
#else
            // Only a copy running as an AppImage downloads (see call()), and it takes only an
            // AppImage in its place.
            if (download->kind() != updater::InstallerKind::AppImage)
                return core::Error{"the download is not an AppImage"};
            if (const core::Result<void> replaced = download->replace(environment.appImage); !replaced)
                return replaced.error();
            return std::optional<updater::Command>();
#endif
        },
        [this, reply = std::move(reply)](core::Result<std::optional<updater::Command>> installer) {
            if (!installer) {
                reply(core::commandFailed(installer.error().message));
                return;
            }
            if (!*installer) {
                reply(Json(nullptr));
                return;
            }
            if (!m_launcher.start(**installer)) {
                reply(core::commandFailed("the installer could not be started"));
                return;
            }
            m_process.exit(0);
        });
}

}  // namespace budtick::app
