/*
 * Runs the updater against a real https server on this machine, with a certificate authority and a
 * signing key made afresh for each test. A test writes the server's answers to routes.json, builds
 * an updater with updater(), lets it check for a release, and passes the handle from that check to
 * the download. Answers come through the event loop, which call() turns until one arrives. The
 * results are judged by the file that stands for the running AppImage, by the server's request
 * log, and by recorders that stand in for launching an installer and ending the process.
 */
#include "app/network_updater.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "support/recording_process.h"

namespace budtick::app {
namespace {

using Json = nlohmann::ordered_json;

// Notes each command instead of running it and reports success, so a test can show that no
// installer was started by finding `started` empty.
struct RecordingLauncher final : InstallerLauncher {
    bool start(const updater::Command& command) override
    {
        started.push_back(command);
        return true;
    }
    std::vector<updater::Command> started;
};

// An unreadable file reads as empty text, so a missing AppImage shows up as a failed comparison
// with the expected bytes.
std::string readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Returns void because the ASSERT macros leave the function with a plain return. An existing file
// is truncated and keeps its permissions.
void writeFile(const QString& path, const std::string& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content.data(), static_cast<qint64>(content.size()));
}

// Runs a tool and expects it to succeed.
void run(const QString& program, const QStringList& arguments)
{
    // waitForFinished blocks without an event loop, which lets SetUp and sign() use the tools in
    // sequence, each reading files the one before it wrote.
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(30'000)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
}

// A minimal AppImage: an ELF header with the type-2 mark.
std::string appImageBytes(char fill)
{
    // The literal is split because E and F are hex digits: written as one, the escape would run on
    // past 7F.
    std::string bytes = "\x7F"
                        "ELF";
    // The length is given because the last byte is zero, where a plain C string would end. With
    // the four bytes before it, this puts the AI mark at offset 8.
    bytes += std::string("\x02\x01\x01\x00", 4);
    bytes += std::string("AI\x02", 3);
    // The fill makes files that differ in content but not in length: 4 + 4 + 3 + 200,000 = 200,011
    // bytes for any letter. The tests use o for the old program, n for the new one and t for a
    // tampered one.
    bytes += std::string(200'000, fill);
    return bytes;
}

// A release server on 127.0.0.1, over https with a certificate from an authority made for the
// run, and a release-signing key made with minisign; the updater under test trusts both.
class network_updater_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order below matters: the authority must exist before it can sign the server's
        // certificate, and the server needs that certificate and its key when it starts.
        ASSERT_TRUE(m_folder.isValid());
        // With -nodes the private keys are stored unencrypted, so no tool stops to ask for a
        // passphrase.
        const auto ec = QStringList{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        run("openssl",
            QStringList{"req", "-x509"} + ec
                + QStringList{"-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj",
                              "/CN=Budtick test authority"});
        run("openssl",
            QStringList{"req"} + ec
                + QStringList{"-keyout", path("key.pem"), "-out", path("server.csr"), "-subj", "/CN=127.0.0.1"});
        // The updater connects to an IP address, and a certificate is matched to an address by its
        // subjectAltName entry, so the common name alone would not do.
        writeFile(path("server.ext"), "subjectAltName=IP:127.0.0.1\n");
        run("openssl",
            {"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
             "-CAcreateserial", "-out", path("cert.pem"), "-days", "2", "-extfile", path("server.ext")});
        // -W makes a key without a password, so sign() can run unattended.
        run("minisign", {"-G", "-W", "-p", path("release.pub"), "-s", path("release.key")});

        // An empty route table is in place before the server is given its path. Tests replace the
        // file later, while the server is running.
        setRoutes(Json::object());
        m_server.setProgram(QStringLiteral(BUDTICK_SYSTEM_PYTHON));
        m_server.setArguments({QStringLiteral(BUDTICK_RELEASE_SERVER), path("cert.pem"), path("key.pem"),
                               path("routes.json"), path("log")});
        m_server.start();
        // The first line the server prints is read as its port, so nothing can build a URL before
        // it has arrived.
        ASSERT_TRUE(m_server.waitForReadyRead(10'000)) << m_server.readAllStandardError().toStdString();
        m_origin = "https://127.0.0.1:" + m_server.readLine().trimmed().toStdString();
    }

    void TearDown() override
    {
        // The process is waited for after the kill, so it has ended before its QProcess and the
        // folder with its files are destroyed.
        m_server.kill();
        m_server.waitForFinished();
    }

    [[nodiscard]] QString path(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }

    void setRoutes(const Json& routes) const { writeFile(path("routes.json"), routes.dump()); }

    // A file the server can send as a body.
    [[nodiscard]] std::string body(const char* name, const std::string& content) const
    {
        // Writing the same name again replaces the earlier body, so a loop over cases can reuse
        // one file as long as each case finishes its requests first.
        writeFile(path(name), content);
        return path(name).toStdString();
    }

    // The Base64 of the .minisig file that minisign writes for `content`.
    [[nodiscard]] std::string sign(const std::string& content) const
    {
        // Signs with whatever release.key holds at this moment, which is how a test can switch to
        // another key halfway through.
        writeFile(path("signed"), content);
        run("minisign",
            {"-S", "-s", path("release.key"), "-m", path("signed"), "-x", path("signed.minisig"), "-t",
             "budtick test release"});
        return QByteArray::fromStdString(readFile(path("signed.minisig"))).toBase64().toStdString();
    }

    // Made of the system, the architecture and the running version, so it has to agree with the
    // environment that updater() fills in. If one changes alone, the check asks for a path that
    // has no route.
    [[nodiscard]] static std::string manifestPath() { return "/api/releases/latest/linux/x86_64/0.3.2"; }

    // Builds an updater for the current m_origin and the current release.pub. A test that changes
    // either must do so before this call. Without an `appImage` path the copy does not count as a
    // running AppImage.
    [[nodiscard]] std::unique_ptr<NetworkUpdater> updater(std::string appImage = {}, bool trustTestAuthority = true,
                                                          const std::function<void(UpdaterEnvironment&)>& adjust = {})
    {
        UpdaterEnvironment environment;
        environment.version = "0.3.2";
        environment.os = "linux";
        environment.arch = "x86_64";
        environment.appImage = std::move(appImage);
        environment.temporaryFolder = m_folder.path().toStdString();
        environment.extraCaFile = trustTestAuthority ? path("ca.pem").toStdString() : std::string();
        environment.fetchHelper = BUDTICK_FETCH_HELPER;
        // Runs after the defaults are set, so a test can override any of them, such as the
        // download limit or the package flag.
        if (adjust)
            adjust(environment);
        // The key is handed over as the Base64 of the whole .pub file, comment line included, just
        // as sign() encodes the whole .minisig file.
        const std::string publicKey = QByteArray::fromStdString(readFile(path("release.pub"))).toBase64().toStdString();
        return std::make_unique<NetworkUpdater>(UpdaterSettings{m_origin, publicKey, {}}, std::move(environment),
                                                m_process, m_launcher);
    }

    struct Answer {
        core::CommandResult result;
        std::vector<Json> progress;
    };
    // Calls an operation and runs the event loop until it answers.
    static Answer call(NetworkUpdater& updater, std::string_view operation, const Json& args = nullptr)
    {
        std::optional<core::CommandResult> result;
        std::vector<Json> progress;
        updater.call(
            operation, args, [&result](core::CommandResult r) { result = std::move(r); },
            [&progress](const Json& message) { progress.push_back(message); });
        // An operation must answer later, from the event loop, even when it fails at once. Callers
        // may therefore finish their own set-up after the call returns.
        EXPECT_FALSE(result) << "answered inside the call";
        // Each turn sleeps at least 1 ms, so an updater that stays silent is given at least 20
        // seconds before the wait ends.
        for (int i = 0; i < 20'000 && !result; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        // A timeout becomes an ordinary failed result, so the caller's check on ok() reports it as
        // "no answer".
        return {result.value_or(core::CommandError{core::CommandError::Kind::Failed, "no answer"}), progress};
    }

    // The requests the server saw, in order.
    [[nodiscard]] std::vector<Json> requests() const
    {
        // The log grows over the whole test and is read from the start each time. A test that
        // counts requests for one step has to subtract the count from before it. No log file gives
        // an empty list.
        std::vector<Json> seen;
        std::ifstream log(path("log").toStdString());
        for (std::string line; std::getline(log, line);)
            seen.push_back(Json::parse(line));
        return seen;
    }

    [[nodiscard]] static Json manifest(const std::string& version, const std::string& url, const std::string& signature)
    {
        // The platform key joins the system and the architecture of the updater's environment with
        // a hyphen. The signature is only carried along here, so placeholder text is enough for
        // tests that stop at the check.
        return Json{{"version", version},
                    {"notes", "Faster ticks"},
                    {"pub_date", "2026-12-01T10:00:00Z"},
                    {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
    }

    // Offers `update` (signed with `signature`) as version 0.4.0 and checks; the record's handle.
    // A chunked download may come slowly: `drip` seconds between its 4 KiB chunks.
    [[nodiscard]] std::optional<Json> offer(NetworkUpdater& subject, const std::string& update,
                                            const std::string& signature, int downloadStatus = 200,
                                            bool chunked = false, double drip = 0)
    {
        // Both routes are written before the check, because the manifest already names the
        // download URL. The URL contains the server's port, so the manifest must be made anew for
        // each run.
        const std::string url = m_origin + "/budtick.AppImage";
        setRoutes(
            {{manifestPath(), {{"status", 200}, {"body", body("m.json", manifest("0.4.0", url, signature).dump())}}},
             {"/budtick.AppImage",
              {{"status", downloadStatus},
               {"body", body("new.AppImage", update)},
               {"chunked", chunked},
               {"drip", drip}}}});
        const Answer checked = call(subject, "updater:check");
        EXPECT_TRUE(checked.result.ok()) << checked.result.error().message;
        if (!checked.result.ok())
            return std::nullopt;
        // The handle belongs to the updater that made the check, so the download must go to the
        // same `subject`.
        return Json{{"handle", checked.result.value()["handle"]}};
    }

    // The files a download into this folder keeps beside `appImage` while it runs.
    [[nodiscard]] QStringList downloadsBeside(const QString& appImage) const
    {
        // The name starts with a dot, as in .running.AppImage.budtick-*.new, so the listing has to
        // ask for hidden files too.
        const QString prefix = QLatin1Char('.') + QFileInfo(appImage).fileName() + QStringLiteral(".budtick-");
        QStringList paths;
        for (const QFileInfo& file :
             QDir(m_folder.path()).entryInfoList({prefix + QStringLiteral("*.new")}, QDir::Files | QDir::Hidden))
            paths << file.filePath();
        return paths;
    }
    // How often the installer was asked for.
    [[nodiscard]] std::size_t downloadRequests() const
    {
        const std::vector<Json> seen = requests();
        return static_cast<std::size_t>(std::count_if(
            seen.begin(), seen.end(), [](const Json& request) { return request["path"] == "/budtick.AppImage"; }));
    }

    // The updater works with these two, so they must outlive it. Tests keep their updaters in
    // local variables, which are gone before the fixture is.
    budtick::testing::RecordingProcess m_process;
    RecordingLauncher m_launcher;
    std::string m_origin;

private:
    // Declared before m_server and so destroyed after it: the folder holds the certificate, routes
    // and log that the server was given.
    QTemporaryDir m_folder;
    QProcess m_server;
};

TEST_F(network_updater_test, the_check_reads_the_servers_answer)
{
    // Without `manifest` the answer has no body. `version` and `error` are both empty when the
    // check should succeed and find no update.
    struct Case {
        const char* name;
        int status;
        std::optional<Json> manifest;
        std::optional<std::string> version;  // of the record; none: no update
        std::optional<std::string> error;  // a part of the error text
    };
    const std::string url = m_origin + "/download";
    const Case cases[] = {
        {"no content", 204, std::nullopt, std::nullopt, std::nullopt},
        {"newer, with a leading v", 200, manifest("v0.4.0", url, "x"), "0.4.0", std::nullopt},
        {"the same version", 200, manifest("0.3.2", url, "x"), std::nullopt, std::nullopt},
        {"an older version", 200, manifest("0.3.1", url, "x"), std::nullopt, std::nullopt},
        {"url and signature without platforms", 200, Json{{"version", "0.5.0"}, {"url", url}, {"signature", "x"}},
         "0.5.0", std::nullopt},
        {"not found", 404, std::nullopt, std::nullopt, "no valid release manifest"},
        {"server error", 500, std::nullopt, std::nullopt, "no valid release manifest"},
        {"no key for this platform", 200,
         Json{{"version", "0.4.0"}, {"platforms", {{"windows-x86_64", {{"url", url}, {"signature", "x"}}}}}},
         std::nullopt, "linux-x86_64"},
        {"no url", 200, Json{{"version", "0.4.0"}, {"signature", "x"}}, std::nullopt, "url"},
        {"a date that is not RFC 3339", 200,
         Json{{"version", "0.4.0"}, {"pub_date", "1 December 2026"}, {"url", url}, {"signature", "x"}}, std::nullopt,
         "pub_date"},
    };
    for (const Case& c : cases) {
        Json route{{"status", c.status}};
        if (c.manifest)
            route["body"] = body("manifest.json", c.manifest->dump());
        setRoutes({{manifestPath(), route}});
        // A new updater for each case, so no record from an earlier check can influence the
        // answer.
        auto subject = updater();
        const Answer answer = call(*subject, "updater:check");
        if (c.error) {
            ASSERT_FALSE(answer.result.ok()) << c.name;
            EXPECT_NE(answer.result.error().message.find(*c.error), std::string::npos)
                << c.name << ": " << answer.result.error().message;
            continue;
        }
        ASSERT_TRUE(answer.result.ok()) << c.name << ": " << answer.result.error().message;
        // No update is a success with a null value, not an error: version 0.3.2 offered to 0.3.2
        // gives null, and so does 0.3.1.
        if (!c.version) {
            EXPECT_TRUE(answer.result.value().is_null()) << c.name;
            continue;
        }
        const Json& record = answer.result.value();
        // The record's version has lost the leading v, so v0.4.0 reads 0.4.0, while the manifest
        // kept in the record is still exactly what was served.
        EXPECT_EQ(record["version"], *c.version) << c.name;
        EXPECT_EQ(record["currentVersion"], "0.3.2");
        EXPECT_EQ(record["manifest"], *c.manifest);
        EXPECT_TRUE(record["handle"].is_number_integer());
    }
    const std::vector<Json> seen = requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front()["path"], manifestPath());
    EXPECT_EQ(seen.front()["accept"], "application/json");
    EXPECT_EQ(seen.front()["userAgent"], "budtick-updater/0.3.2");
}

TEST_F(network_updater_test, servers_that_cannot_be_trusted_are_refused)
{
    // With status 204 a check that got through would succeed with no update, so a failure below
    // can only come from refusing the server.
    setRoutes({{manifestPath(), {{"status", 204}}}});
    // A certificate from an authority the updater does not know.
    const Answer untrusted = call(*updater({}, false), "updater:check");
    ASSERT_FALSE(untrusted.result.ok());
    EXPECT_NE(untrusted.result.error().message.find("no valid release manifest"), std::string::npos);
    // Plain http.
    m_origin = "http://127.0.0.1:9";
    // The origin is read when the updater is built, so it had to change first. The error must name
    // https, which tells this refusal from a failed connection.
    const Answer plain = call(*updater(), "updater:check");
    ASSERT_FALSE(plain.result.ok());
    EXPECT_NE(plain.result.error().message.find("https"), std::string::npos) << plain.result.error().message;
    // The unknown certificate ends the TLS handshake before any request is sent, so the server has
    // nothing to log.
    EXPECT_EQ(requests().size(), 0U);
}

TEST_F(network_updater_test, a_signed_appimage_replaces_the_running_one_and_reports_its_progress)
{
    const std::string update = appImageBytes('n');
    // The same download with its length announced and in chunks. The old program is written back
    // at the start of each pass, so the second cannot succeed on the first one's result.
    for (const bool chunked : {false, true}) {
        const QString running = path("running.AppImage");
        writeFile(running, appImageBytes('o'));
        auto subject = updater(running.toStdString());
        const std::optional<Json> handle = offer(*subject, update, sign(update), 200, chunked);
        ASSERT_TRUE(handle);

        const Answer installed = call(*subject, "updater:download-and-install", *handle);
        ASSERT_TRUE(installed.result.ok()) << installed.result.error().message;
        EXPECT_EQ(readFile(running), update);
        // In the first pass writeFile made the file without execute permission, so the bit must
        // come from the installation.
        EXPECT_TRUE(QFile(running).permissions() & QFileDevice::ExeOwner);
        EXPECT_TRUE(m_launcher.started.empty());
        EXPECT_TRUE(m_process.exits.empty());  // the views restart

        // Started, the parts, Finished; the parts add up to the whole.
        ASSERT_GE(installed.progress.size(), 3U);
        EXPECT_EQ(installed.progress.front()["event"], "Started");
        // A chunked answer does not announce its length, so the total is null and only the parts
        // tell the size.
        EXPECT_EQ(installed.progress.front()["data"]["contentLength"], chunked ? Json(nullptr) : Json(update.size()));
        EXPECT_EQ(installed.progress.back(), (Json{{"event", "Finished"}}));
        std::size_t total = 0;
        // Skips the first and last messages, Started and Finished, which carry no chunk length.
        for (std::size_t i = 1; i + 1 < installed.progress.size(); ++i) {
            EXPECT_EQ(installed.progress[i]["event"], "Progress");
            total += installed.progress[i]["data"]["chunkLength"].get<std::size_t>();
        }
        EXPECT_EQ(total, update.size());
        EXPECT_EQ(requests().back()["accept"], "application/octet-stream");
    }
}

TEST_F(network_updater_test, nothing_is_written_or_started_after_a_failed_download_or_check)
{
    // The tampered file has the same length as the signed one, so only the signature can tell them
    // apart.
    const std::string update = appImageBytes('n');
    const std::string tampered = appImageBytes('t');
    // A signature by another key: minisign's own, made for this case.
    const std::string signature = sign(update);
    struct Case {
        // `error` is matched as a part of the message. `runsAsAppImage` also decides the package
        // flag: a copy that is not an AppImage counts as installed by a package here.
        const char* name;
        std::string served;
        std::string signature;
        int status;
        bool runsAsAppImage;
        const char* error;
    };
    // Each case breaks one thing and leaves the rest valid. The shell script, for example, is
    // correctly signed, so it passes verification and is refused for its kind alone.
    const Case cases[] = {
        {"a tampered installer", tampered, signature, 200, true, "does not verify"},
        {"a signature that is not Base64", update, "not base64!", 200, true, "Base64"},
        {"download not found", update, signature, 404, true, "status 404"},
        {"an unknown installer kind", "#!/bin/sh\necho hello\n", sign("#!/bin/sh\necho hello\n"), 200, true,
         "not an AppImage"},
        {"installed from a package", update, signature, 200, false,
         "this copy was installed by the system's package manager; update it there"},
    };
    for (const Case& c : cases) {
        const QString running = path("kept.AppImage");
        const std::string before = appImageBytes('o');
        writeFile(running, before);
        auto subject =
            updater(c.runsAsAppImage ? running.toStdString() : std::string(), true,
                    [&c](UpdaterEnvironment& environment) { environment.installedByPackage = !c.runsAsAppImage; });
        // The check must succeed even with a signature that is not Base64: the signature is judged
        // at the download, not before.
        const std::optional<Json> handle = offer(*subject, c.served, c.signature, c.status);
        ASSERT_TRUE(handle) << c.name;
        const Answer installed = call(*subject, "updater:download-and-install", *handle);
        ASSERT_FALSE(installed.result.ok()) << c.name;
        EXPECT_NE(installed.result.error().message.find(c.error), std::string::npos)
            << c.name << ": " << installed.result.error().message;
        EXPECT_EQ(readFile(running), before) << c.name;
        EXPECT_TRUE(m_launcher.started.empty()) << c.name;
        EXPECT_TRUE(m_process.exits.empty()) << c.name;
    }

    // Signed by another key.
    run("minisign", {"-G", "-W", "-p", path("other.pub"), "-s", path("release.key"), "-f"});
    // Only release.key was replaced; release.pub still holds the first key, which updater() reads.
    // The signature below is therefore well formed but made by a key the updater does not trust.
    const QString running = path("kept.AppImage");
    writeFile(running, appImageBytes('o'));
    auto subject = updater(running.toStdString());
    const std::optional<Json> handle = offer(*subject, update, sign(update));
    ASSERT_TRUE(handle);
    const Answer installed = call(*subject, "updater:download-and-install", *handle);
    ASSERT_FALSE(installed.result.ok());
    EXPECT_EQ(readFile(running), appImageBytes('o'));
}

TEST_F(network_updater_test, a_copy_that_cannot_replace_itself_is_told_how_and_fetches_no_installer)
{
    const std::string update = appImageBytes('n');
    // `install` is what the check reports about the way this copy can be updated, so it is known
    // before any download is tried.
    struct Case {
        const char* name;
        bool appImage;
        bool packaged;
        const char* install;
        const char* error;  // of the download; null: it downloads
    };
    const Case cases[] = {
        {"an AppImage", true, false, "self", nullptr},
        {"the package", false, true, "package-manager",
         "this copy was installed by the system's package manager; update it there"},
        {"a build", false, false, "by-hand", "this copy cannot update itself; install the new version by hand"},
    };
    for (const Case& c : cases) {
        const QString running = path("running.AppImage");
        writeFile(running, appImageBytes('o'));
        auto subject = updater(c.appImage ? running.toStdString() : std::string(), true,
                               [&c](UpdaterEnvironment& environment) { environment.installedByPackage = c.packaged; });
        // The routes are written here rather than by offer(), which returns only the handle and
        // drops the `install` field this test reads.
        const std::string url = m_origin + "/budtick.AppImage";
        setRoutes(
            {{manifestPath(), {{"status", 200}, {"body", body("m.json", manifest("0.4.0", url, sign(update)).dump())}}},
             {"/budtick.AppImage", {{"status", 200}, {"body", body("new.AppImage", update)}}}});
        const Answer checked = call(*subject, "updater:check");
        ASSERT_TRUE(checked.result.ok()) << c.name << ": " << checked.result.error().message;
        EXPECT_EQ(checked.result.value()["install"], c.install) << c.name;

        // The log still holds the downloads of earlier cases, so the count is taken before the
        // call and only the difference is compared.
        const std::size_t before = downloadRequests();
        const Answer installed =
            call(*subject, "updater:download-and-install", Json{{"handle", checked.result.value()["handle"]}});
        EXPECT_EQ(downloadRequests() - before, c.error ? 0U : 1U) << c.name;
        if (!c.error) {
            EXPECT_TRUE(installed.result.ok()) << c.name << ": " << installed.result.error().message;
            continue;
        }
        ASSERT_FALSE(installed.result.ok()) << c.name;
        EXPECT_EQ(installed.result.error().message, c.error) << c.name;
        // The refusal comes before the download begins, so not even a Started message is sent.
        EXPECT_TRUE(installed.progress.empty()) << c.name;
        EXPECT_EQ(readFile(running), appImageBytes('o')) << c.name;
    }
}

TEST_F(network_updater_test, the_installer_streams_into_a_private_file_beside_the_appimage)
{
    const std::string update = appImageBytes('n');
    const QString running = path("running.AppImage");
    writeFile(running, appImageBytes('o'));
    auto subject = updater(running.toStdString());
    // About fifty chunks, 20 ms apart: time to watch the file grow.
    const std::optional<Json> handle = offer(*subject, update, sign(update), 200, true, 0.02);
    ASSERT_TRUE(handle);

    // Called directly rather than through call(), because the folder has to be inspected between
    // turns of the event loop.
    std::optional<core::CommandResult> result;
    subject->call("updater:download-and-install", *handle, [&result](core::CommandResult r) { result = std::move(r); },
                  {});
    std::set<off_t> sizes;
    std::set<mode_t> modes;
    for (int i = 0; i < 20'000 && !result; ++i) {
        for (const QString& file : downloadsBeside(running)) {
            // While it is incomplete; once whole and verified it takes its mode, then its place.
            struct stat info {};
            // The file can be moved into place between the listing and lstat; the call then fails
            // and the turn is skipped. A complete file is left out because its mode is about to
            // change.
            if (::lstat(file.toLocal8Bit().constData(), &info) == 0
                && info.st_size < static_cast<off_t>(update.size())) {
                sizes.insert(info.st_size);
                // The mask keeps the permission bits and drops the file type, so the value can be
                // compared with 0600.
                modes.insert(info.st_mode & 07777);
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    ASSERT_TRUE(result && result->ok()) << (result ? result->error().message : "no answer");
    // The set must hold exactly this mode, so the test also fails when no incomplete file was ever
    // seen.
    EXPECT_EQ(modes, std::set<mode_t>{0600})
        << "the download was readable by others, or runnable, before it was in place";
    // Sizes are kept in a set, so two entries mean two different lengths between empty and
    // complete. A file written in one go would give none.
    const auto partial = std::count_if(sizes.begin(), sizes.end(), [&update](off_t size) {
        return size > 0 && size < static_cast<off_t>(update.size());
    });
    EXPECT_GE(partial, 2) << "the download did not grow in its file";
    EXPECT_TRUE(downloadsBeside(running).isEmpty());
    EXPECT_EQ(readFile(running), update);
    EXPECT_TRUE(QFile(running).permissions() & QFileDevice::ExeOwner);
}

TEST_F(network_updater_test, answers_over_their_limit_are_cut_off_as_they_arrive)
{
    // The manifest, against the program's own limit of 1 MiB.
    const std::string url = m_origin + "/budtick.AppImage";
    // The notes alone are 1,500,000 bytes, above the limit of 1,048,576. The manifest is otherwise
    // valid, so its size is the only reason to refuse it.
    Json big = manifest("0.4.0", url, "x");
    big["notes"] = std::string(1'500'000, 'n');
    const std::string bigText = big.dump();
    // An announced length is refused from the header, and the message names it. A chunked answer
    // has no such length, so it is refused once the bytes received pass the limit.
    for (const bool chunked : {false, true}) {
        setRoutes({{manifestPath(), {{"status", 200}, {"body", body("m.json", bigText)}, {"chunked", chunked}}}});
        const Answer checked = call(*updater(), "updater:check");
        ASSERT_FALSE(checked.result.ok()) << "chunked: " << chunked;
        EXPECT_EQ(checked.result.error().message,
                  "no valid release manifest could be fetched: "
                      + (chunked ? std::string("the answer is larger than the limit of 1048576 bytes")
                                 : "the answer announces " + std::to_string(bigText.size())
                                 + " bytes, more than the limit of 1048576 bytes"));
    }

    // The installer, against a limit made small for the test.
    const std::string update = appImageBytes('n');
    for (const bool chunked : {false, true}) {
        const QString running = path("running.AppImage");
        writeFile(running, appImageBytes('o'));
        // 64 * 1024 is 65,536 bytes, well below the 200,011 of the installer, so both forms of the
        // answer go over it.
        auto subject = updater(running.toStdString(), true,
                               [](UpdaterEnvironment& environment) { environment.maxDownloadBytes = 64 * 1024; });
        const std::optional<Json> handle = offer(*subject, update, sign(update), 200, chunked);
        ASSERT_TRUE(handle);
        const Answer installed = call(*subject, "updater:download-and-install", *handle);
        ASSERT_FALSE(installed.result.ok()) << "chunked: " << chunked;
        EXPECT_EQ(installed.result.error().message,
                  "the download failed: "
                      + (chunked ? std::string("the answer is larger than the limit of 65536 bytes")
                                 : "the answer announces " + std::to_string(update.size())
                                 + " bytes, more than the limit of 65536 bytes"));
        // The chunked download may already have written part of its file by the time it is
        // stopped; that part has to be removed as well.
        EXPECT_TRUE(downloadsBeside(running).isEmpty()) << "chunked: " << chunked;
        EXPECT_EQ(readFile(running), appImageBytes('o'));
        EXPECT_TRUE(m_launcher.started.empty());
    }
}

TEST_F(network_updater_test, two_downloads_run_side_by_side)
{
    const std::string update = appImageBytes('n');
    const QString running = path("running.AppImage");
    writeFile(running, appImageBytes('o'));
    auto subject = updater(running.toStdString());
    const std::optional<Json> handle = offer(*subject, update, sign(update));
    ASSERT_TRUE(handle);
    int answered = 0;
    // Both calls are made before the event loop turns again, so the second starts while the first
    // is unanswered. They share one handle, which must stay usable after its first use.
    for (int i = 0; i < 2; ++i)
        subject->call("updater:download-and-install", *handle,
                      [&answered](const core::CommandResult& result) {
                          EXPECT_TRUE(result.ok()) << result.error().message;
                          ++answered;
                      },
                      {});
    // Waits for both answers before leaving the scope that `answered` and the updater live in.
    for (int i = 0; i < 20'000 && answered < 2; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    EXPECT_EQ(answered, 2);
    // Both downloads carry the same bytes, so the content is the same whichever is put in place
    // last; a mix of the two writing into one file would be noticed by its length or signature.
    EXPECT_EQ(readFile(running), update);
}

}  // namespace
}  // namespace budtick::app
