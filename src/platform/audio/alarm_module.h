#pragma once

#include <cstddef>

#include "core/alarm_output.h"

// The alarm output is built as a module of its own, budtick-audio.so, that the program loads at
// the first alarm (platform/lazy_alarm_output.h): Qt Multimedia brings some fifteen libraries
// with it (Qt Network, PulseAudio, libsndfile, codecs), about 2 MB and start-up time in every run,
// for a sound that is heard at the end of a session. Program and module are built together from
// one tree with one compiler, so C++ objects may cross; what crosses is this header alone.

namespace budtick::platform {

// Raised whenever what crosses changes shape: core::AlarmOutput, core::AlarmPlayer, core::Result.
inline constexpr int ALARM_MODULE_VERSION = 3;

// The module's one exported symbol, a budtick::platform::AlarmModuleFactory.
inline constexpr const char* ALARM_MODULE_FACTORY = "budtick_create_alarm_output";

// A line for the program's log; `level` is a core::log::Level. The module carries its own copy of
// the logger, whose lines would otherwise bypass the program's (and the tests') sink.
using AlarmModuleLog = void (*)(int level, const char* category, std::size_t categorySize, const char* text,
                                std::size_t size);

// Called when a player went while the sound server still held its thread, which is left running:
// the program then ends without the clean-up at exit that would wait for it.
using AlarmModuleThreadLeft = void (*)();

// The module's output, owned by the caller; null when the module was built for another
// ALARM_MODULE_VERSION or the output could not be made.
using AlarmModuleFactory = core::AlarmOutput* (*)(int version, AlarmModuleLog log, AlarmModuleThreadLeft threadLeft);

}  // namespace budtick::platform
