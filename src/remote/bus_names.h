#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace budtick::remote {

// The program's interface on the user's session bus: the running copy offers it, the command
// line and any other program call it. Its description is installed as
// share/dbus-1/interfaces/com.budtick.Budtick1.xml.
inline constexpr std::string_view INTERFACE = "com.budtick.Budtick1";
inline constexpr std::string_view OBJECT_PATH = "/com/budtick/Budtick";
inline constexpr std::string_view BUS_NAME = "com.budtick.Budtick";

// The name the copy running on `dataFolder` owns: BUS_NAME for the default folder, and for any
// other one BUS_NAME with a short suffix made from the folder's path ("com.budtick.Budtick.d1a2b3c4d"),
// so that a second profile or a test runs beside the user's own copy.
[[nodiscard]] std::string busNameFor(const std::filesystem::path& dataFolder,
                                     const std::filesystem::path& defaultDataFolder);

}  // namespace budtick::remote
