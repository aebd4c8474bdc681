/*
 * Compile-time constants that identify this build, read by the configuration, the data folder
 * lookup and the updater's environment.
 */
#pragma once

#include <string_view>

namespace budtick::app {

inline constexpr std::string_view PRODUCT_NAME = "Budtick";
inline constexpr std::string_view VERSION = "0.3.2";
inline constexpr std::string_view IDENTIFIER = "com.budtick";
inline constexpr std::string_view PLATFORM = "linux";
inline constexpr std::string_view ARCHITECTURE = "x86_64";

}  // namespace budtick::app
