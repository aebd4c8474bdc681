# One interface target carries the language level, warnings and Qt strictness for our own code.
add_library(budtick_config INTERFACE)
target_compile_features(budtick_config INTERFACE cxx_std_20)
set_target_properties(budtick_config PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
target_compile_options(budtick_config INTERFACE
  -Wall -Wextra -Werror -pedantic -Wold-style-cast -Wnon-virtual-dtor)
target_compile_definitions(budtick_config INTERFACE
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_DISABLE_DEPRECATED_UP_TO=0x060400
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_KEYWORDS)
if(BUDTICK_SANITIZE)
  target_compile_options(budtick_config INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(budtick_config INTERFACE -fsanitize=address,undefined)
endif()
