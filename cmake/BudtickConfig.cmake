# One interface target carries the language level, warnings and Qt strictness for our own code.
add_library(budtick_config INTERFACE)
target_compile_features(budtick_config INTERFACE cxx_std_20)
set_target_properties(budtick_config PROPERTIES INTERFACE_CXX_EXTENSIONS OFF)
target_compile_options(budtick_config INTERFACE
  -Wall -Wextra -pedantic -Wold-style-cast -Wnon-virtual-dtor)
# GCC 12 reports -Wrestrict inside libstdc++'s string concatenation at -O3 where nothing can
# overlap (GCC bug 105329, fixed in 13); it says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(budtick_config INTERFACE -Wno-restrict)
endif()
if(BUDTICK_WERROR)
  target_compile_options(budtick_config INTERFACE -Werror)
endif()
# A release of our code is optimised for size: what it runs is mostly calls into Qt, SQLite and
# rlottie, and a third less code is a third fewer pages of it in memory once it has started.
# The few loops that go over every pixel or every byte of a plan are named with budtick_hot and
# keep -O3, where they are twice as fast.
target_compile_options(budtick_config INTERFACE $<$<CONFIG:Release>:-Os>)
function(budtick_hot)
  if(CMAKE_CONFIGURATION_TYPES OR CMAKE_BUILD_TYPE STREQUAL "Release")
    # A header precompiled for -Os does not serve -O3: GCC says so and parses the headers anyway.
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O3> SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()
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
# The fuzz build: our code carries libFuzzer's coverage hooks and both sanitizers; the targets
# link libFuzzer itself (fuzz/CMakeLists.txt).
if(BUDTICK_FUZZ)
  target_compile_options(budtick_config INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(budtick_config INTERFACE -fsanitize=address,undefined)
endif()

# A faster linker for the many large test programs (mold or lld, when the compiler takes it).
set(BUDTICK_LINKER "" CACHE STRING "Linker to use through -fuse-ld= (mold, lld, gold); empty: the compiler's default")
if(BUDTICK_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${BUDTICK_LINKER}" BUDTICK_HAS_LINKER_${BUDTICK_LINKER})
  if(BUDTICK_HAS_LINKER_${BUDTICK_LINKER})
    add_link_options(-fuse-ld=${BUDTICK_LINKER})
  else()
    message(WARNING "the linker ${BUDTICK_LINKER} is not available; using the default one")
  endif()
endif()

# Unity builds for the Qt modules: their translation units share the large Qt
# headers, so compiling them a few at a time saves most of the parsing and code generation.
option(BUDTICK_UNITY "Compile the Qt modules and their tests as unity builds" OFF)
function(budtick_unity target)
  if(BUDTICK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# Precompiled headers: the JSON library, with QT the Qt Widgets headers, with TESTS GoogleTest.
# They make up most of every translation unit's parse time. The Qt libraries of ours share the
# one made for budtick_style (a header set this large takes longer to precompile than a small
# target saves). Off for ccache builds, which cache whole translation units instead. In a unity
# build only the Qt libraries keep theirs: the other targets become one or two sources, which
# parse their headers once anyway, and a header set precompiled for them costs more than it saves.
option(BUDTICK_PCH "Precompile the Qt, JSON and GoogleTest headers" ON)
function(budtick_precompile target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT;TESTS" "" "")
  budtick_unity(${target})
  if(NOT BUDTICK_PCH OR CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    return()
  endif()
  if(BUDTICK_UNITY AND (NOT arg_QT OR arg_TESTS))
    return()
  endif()
  if(arg_QT AND NOT arg_TESTS AND NOT target STREQUAL "budtick_style")
    target_precompile_headers(${target} REUSE_FROM budtick_style)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp>)
  if(arg_QT)
    target_precompile_headers(${target} PRIVATE <QtWidgets/QtWidgets>)
  endif()
  if(arg_TESTS)
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
  endif()
endfunction()
