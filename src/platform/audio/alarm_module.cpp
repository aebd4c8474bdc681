// The entry point of budtick-audio.so; everything else in the module is hidden.
#include "platform/audio/alarm_module.h"

#include <string_view>
#include <type_traits>

#include "core/log.h"
#include "platform/audio/qt_alarm_output.h"

// C linkage keeps the name unmangled, so a lookup by ALARM_MODULE_FACTORY finds it.
extern "C" [[gnu::visibility("default")]] budtick::core::AlarmOutput*
budtick_create_alarm_output(int version, budtick::platform::AlarmModuleLog log,
                            budtick::platform::AlarmModuleThreadLeft threadLeft);

// dlsym checks no types, so a signature that drifts from AlarmModuleFactory has to fail here, at
// build time.
static_assert(std::is_same_v<decltype(&budtick_create_alarm_output), budtick::platform::AlarmModuleFactory>);

extern "C" budtick::core::AlarmOutput* budtick_create_alarm_output(int version, budtick::platform::AlarmModuleLog log,
                                                                   budtick::platform::AlarmModuleThreadLeft threadLeft)
{
    using namespace budtick;
    // Tested first, so a refused call leaves the module's log sink as it was.
    if (version != platform::ALARM_MODULE_VERSION || !log || !threadLeft)
        return nullptr;
    // The lambda copies the function pointer, so it stays usable after this call returns. Sizes
    // travel with the text because a string_view need not be null-terminated.
    core::log::setSink([log](core::log::Level level, std::string_view category, std::string_view line) {
        log(static_cast<int>(level), category.data(), category.size(), line.data(), line.size());
    });
    try {
        return new platform::QtAlarmOutput(threadLeft);
    } catch (...) {
        return nullptr;  // nothing may unwind into the program's dlsym'd call
    }
}
