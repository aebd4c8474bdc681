#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QIcon>
#include <QResource>
#include <QTimer>

#include "app/app_icon.h"
#include "app/identity.h"
#include "app/network_updater.h"
#include "app_config.h"
#include "app_services.h"
#include "components.h"
#include "core/log.h"
#include "core/model.h"
#include "face/lottie_animation_player.h"
#include "instance.h"
#include "log_category.h"
#include "main_window.h"
#include "mini_timer/mini_timer_window.h"
#include "platform/allocator.h"
#include "platform/first_frame.h"
#include "platform/lazy_alarm_output.h"
#include "platform/logging.h"
#include "remote/command_line.h"
#include "remote/timer_service.h"
#include "shell.h"
#include "style/typography.h"
#include "updater/installer.h"

namespace {

using namespace budtick;

constexpr int STARTUP_FAILURE = 101;

void failStartup(const std::string& why)
{
    std::fprintf(stderr, "budtick: start-up failed: %s\n", why.c_str());
    std::fflush(stderr);
}

bool hasDisplay()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Until the event loop runs, a fatal message from Qt (no connection to the display, say) is a
// start-up failure.
bool g_starting = true;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && g_starting) {
        failStartup(message.toStdString());
        std::_Exit(STARTUP_FAILURE);
    }
    platform::writeLogLine(type, context, message);
    if (type == QtFatalMsg)
        std::abort();
}

// The embedded document where it lies, in the program's read-only data: not read into a tree
// until a player loads it. The build embeds it uncompressed and written as toJsonText writes it
// (tests/app/app_services_test.cpp holds it to that).
core::AnimationDocument embeddedPlantDocument(std::string_view id)
{
    const QResource resource(
        QStringLiteral(":/plants/%1.json").arg(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()))));
    if (!resource.isValid()) {
        core::log::error(app::LOG, "the embedded plant animation \"" + std::string(id) + "\" is missing");
        return nullptr;
    }
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return std::make_shared<const core::AnimationText>(core::AnimationText::borrowing(std::string_view(
            reinterpret_cast<const char*>(resource.data()), static_cast<std::size_t>(resource.size()))));
    // Compressed after all: a copy of its own, written out anew.
    const QByteArray bytes = resource.uncompressedData();
    const core::Json document = core::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded()) {
        core::log::error(app::LOG, "the embedded plant animation \"" + std::string(id) + "\" is not valid JSON");
        return nullptr;
    }
    return std::make_shared<const core::AnimationText>(document);
}

}  // namespace

int main(int argc, char* argv[])
{
    platform::tuneAllocator();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    const remote::CommandLine commandLine =
        remote::parseCommandLine(arguments, QString::fromUtf8(app::VERSION.data(), app::VERSION.size()));
    if (!commandLine.invocation) {
        std::fputs(qPrintable(commandLine.text), commandLine.exitCode == 0 ? stdout : stderr);
        return commandLine.exitCode;
    }
    const remote::Invocation& invocation = *commandLine.invocation;
    // One running copy per data folder: a start that finds one hands it the command and ends
    // here, before it opens the store or a window.
    const app::Instance instance = app::currentInstance();
    app::Start start = app::beginStart(invocation, instance, argc, argv);
    if (start.exitCode)
        return *start.exitCode;

    if (!hasDisplay()) {
        failStartup("no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)");
        return STARTUP_FAILURE;
    }

    app::AppConfig config;
    if (const core::Result<void> built =
            app::runOnConfigurationThread([&config] { config = app::buildConfiguration(); });
        !built) {
        failStartup(built.error().message);
        return STARTUP_FAILURE;
    }

    // On a Wayland session a client can neither place its windows nor keep one above the others,
    // so the mini window could not keep its corner: go through XWayland when it is there, unless
    // the user chose a platform.
#if defined(__unix__)
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM");
        (!chosen || !*chosen) && std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY") && *std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 0);
#endif

    platform::routeLogging();
    qInstallMessageHandler(startupMessageHandler);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(config.productName));
    QApplication::setApplicationVersion(QString::fromStdString(config.version));
    // The name of the installed desktop file: window managers and task bars take the program's
    // name and icon from it.
    QApplication::setDesktopFileName(QString::fromUtf8(app::DESKTOP_ENTRY.data(), app::DESKTOP_ENTRY.size()));
    style::registerFonts();
    if (qEnvironmentVariable("BUDTICK_TRACE_PAINTS") == QLatin1String("1"))
        platform::tracePaints();

    // Replaced and started again by an update only when this program really runs from it.
    const std::string appImageVariable = qEnvironmentVariable("APPIMAGE").toStdString();
    const core::Result<std::filesystem::path> appImage =
        updater::runningAppImage(appImageVariable, qEnvironmentVariable("APPDIR").toStdString(), "/proc/self/exe");
    if (!appImage && !appImageVariable.empty())
        core::log::warning(app::LOG, "this copy cannot update itself: " + appImage.error().message);
    app::QtProcessControl process(appImage ? appImage->string() : std::string());
    app::DesktopUrlOpener opener;
    app::UpdaterEnvironment updaterEnvironment;
    updaterEnvironment.version = config.version;
    updaterEnvironment.os = std::string(app::PLATFORM);
    updaterEnvironment.arch = std::string(app::ARCHITECTURE);
    // The arguments are one-off commands, done by this start: a restart after an update starts plainly.
    updaterEnvironment.appImage = appImage ? appImage->string() : std::string();
    std::error_code noLink;
    updaterEnvironment.installedByPackage =
        !appImage && updater::installedByPackage(std::filesystem::read_symlink("/proc/self/exe", noLink));
    updaterEnvironment.temporaryFolder = QDir::tempPath().toStdString();
    updaterEnvironment.extraCaFile = config.updater.caFile;
    app::DetachedLauncher launcher;
    app::NetworkUpdater updater(config.updater, std::move(updaterEnvironment), process, launcher);
    app::Shell shell(config, {process, opener, updater});
    const core::PlantAnimationsMap plants = core::buildPlantAnimationsMap(embeddedPlantDocument);

    // The services outlive every window: declared first, they go last.
    std::unique_ptr<app::AppServices> services;
    std::unique_ptr<app::MainWindow> mainWindow;
    // The program's interface on the session bus, for the command line and other programs.
    std::unique_ptr<remote::TimerService> busService;
    // The services and the main window are created once the event loop runs.
    QTimer::singleShot(0, &application, [&] {
        try {
            services = std::make_unique<app::AppServices>(plants);
            // The mini window, made on demand by the timer page; it reads nothing but the
            // main window's updates.
            shell.registerView(std::string(core::WINDOW_LABELS.MINI_TIMER), [&](const core::Json&) -> QWidget* {
                return new mini_timer::MiniTimerWindow(shell, face::lottiePlayerFactory(services->clock()));
            });
            mainWindow = std::make_unique<app::MainWindow>(shell, *services);
            const app::WindowConfig& window = config.mainWindow;
            mainWindow->setWindowTitle(QString::fromStdString(window.title));
            mainWindow->setMinimumSize(window.minWidth, window.minHeight);
            mainWindow->resize(window.width, window.height);
            shell.registerWindow(window.label, mainWindow.get());
            if (qEnvironmentVariable("BUDTICK_TRACE_STARTUP") == QLatin1String("1"))
                platform::traceFirstFrame(mainWindow.get());
            // Decoding the icon's seven sizes and handing them to the window system costs about
            // as much as drawing the first frame; the window manager takes it just as well after.
            busService = std::make_unique<remote::TimerService>(
                services->stores(),
                remote::TimerService::Windows{[&] { mainWindow->bringToFront(); },
                                              [&] { mainWindow->toggleMiniTimer(); }, [&] { mainWindow->close(); }});
            platform::whenFirstFramePainted(mainWindow.get(), [&] {
                QApplication::setWindowIcon(
                    app::sizedFilesIcon(QStringLiteral(":/icons/app-icon-%1.png"), {16, 24, 32, 48, 64, 128, 256}));
                // Connecting to the bus waits on it: after the first frame, as the tray does.
                QDBusConnection bus = QDBusConnection::sessionBus();
                busService->publish(bus, QString::fromStdString(instance.busName));
                app::performStartActions(invocation, *busService);
                platform::releaseFreeMemory();
            });
            mainWindow->show();
            g_starting = false;
        } catch (const std::exception& e) {
            failStartup(e.what());
            QCoreApplication::exit(STARTUP_FAILURE);
        }
    });
    const int code = QApplication::exec();
    busService.reset();
    mainWindow.reset();
    services.reset();
    if (platform::audioThreadLeftRunning()) {
        // Everything of ours is saved by now. Qt Multimedia's clean-up at exit would wait for the
        // sound server that holds an audio thread, up to half a minute after the window went.
        core::log::info(app::LOG, "ending without the audio clean-up: the sound server is not answering");
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
