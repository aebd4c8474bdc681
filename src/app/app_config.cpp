#include "app_config.h"

#include <cstring>
#include <exception>

#include <pthread.h>

#include "app/identity.h"
#include "core/model.h"
#include "shell.h"

namespace budtick::app {
namespace {

constexpr std::size_t CONFIGURATION_STACK_SIZE = 8 * 1024 * 1024;

struct ThreadWork {
    const std::function<void()>* work;
    std::string error;
};

void* runWork(void* argument)
{
    auto* job = static_cast<ThreadWork*>(argument);
    try {
        (*job->work)();
    } catch (const std::exception& e) {
        job->error = e.what();
    } catch (...) {
        job->error = "unknown failure";
    }
    return nullptr;
}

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
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0)
        return core::Error{std::string("cannot prepare the configuration thread: ") + std::strerror(rc)};
    pthread_attr_setstacksize(&attributes, CONFIGURATION_STACK_SIZE);
    ThreadWork job{&work, {}};
    pthread_t thread;
    const int rc = pthread_create(&thread, &attributes, runWork, &job);
    pthread_attr_destroy(&attributes);
    if (rc != 0)
        return core::Error{std::string("cannot create the configuration thread: ") + std::strerror(rc)};
    pthread_join(thread, nullptr);
    if (!job.error.empty())
        return core::Error{"building the configuration failed: " + job.error};
    return {};
}

}  // namespace budtick::app
