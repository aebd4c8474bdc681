#pragma once

#include <string_view>

#include "core/log.h"

namespace budtick::fuzzing {

// Warnings about unusable input are what fuzzing expects to cause, not news: they are dropped.
inline void quietLog()
{
    static const bool quiet = [] {
        core::log::setSink([](core::log::Level, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;
}

}  // namespace budtick::fuzzing
