/*
 * Gathers the values fixed at build time into one AppConfig, and runs a piece of work on a thread
 * with a larger stack. The two functions do not call each other: the caller passes a call to the
 * first as the second's work. What that work throws comes back as an error result.
 */
#include "app_config.h"

#include <exception>
#include <memory>
#include <string>

#include <QThread>

#include "app/identity.h"
#include "core/model.h"
#include "shell.h"

namespace budtick::app {
namespace {

constexpr std::size_t CONFIGURATION_STACK_SIZE = 8 * 1024 * 1024;

}  // namespace

AppConfig buildConfiguration()
{
    AppConfig config;
    config.productName = std::string(PRODUCT_NAME);
    config.version = std::string(VERSION);
    config.identifier = std::string(IDENTIFIER);
    config.updater = compiledUpdaterSettings();
    config.mainWindow = {std::string(core::MAIN_WINDOW_LABEL), std::string(PRODUCT_NAME), 700, 700, 400, 500};
    config.grants = Shell::defaultGrants();
    config.embeddedFiles = {"/fonts/WorkSans-VF.ttf", "/fonts/RobotoMono-VF.ttf"};
    for (const core::AlarmSound& sound : core::ALARM_SOUNDS_MAP)
        config.embeddedFiles.push_back(sound.src);
    return config;
}

core::Result<void> runOnConfigurationThread(const std::function<void()>& work)
{
    // The thread writes both locals without a lock. That holds because wait() returns only once it
    // has ended; if it never started, `ran` stays false.
    bool ran = false;
    std::string error;
    const std::unique_ptr<QThread> thread(QThread::create([&work, &ran, &error] {
        ran = true;
        try {
            work();
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown failure";
        }
    }));
    // Has to come before start(), which creates the thread with this size.
    thread->setStackSize(CONFIGURATION_STACK_SIZE);
    thread->start();
    thread->wait();
    if (!ran)
        return core::Error{"cannot create the configuration thread"};
    if (!error.empty())
        return core::Error{"building the configuration failed: " + error};
    return {};
}

}  // namespace budtick::app
