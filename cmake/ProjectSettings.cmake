# One INTERFACE target that every target links: language level, warnings,
# library hardening and the Qt strictness defines.
add_library(project_settings INTERFACE)
target_compile_features(project_settings INTERFACE cxx_std_20)
target_compile_options(project_settings INTERFACE -Wall -Wextra -Wpedantic
  -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2)
if(WARNINGS_AS_ERRORS)
  target_compile_options(project_settings INTERFACE -Werror)
  # GCC 12 at -O3 reports overlaps inside std::string's own copies that cannot
  # happen (-Wrestrict, GCC bug 105329) wherever strings are concatenated; it
  # stays a warning there, and every other optimiser-only warning stays an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(project_settings INTERFACE -Wno-error=restrict)
  endif()
endif()
target_compile_definitions(project_settings INTERFACE
  _GLIBCXX_ASSERTIONS
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
target_include_directories(project_settings INTERFACE ${PROJECT_SOURCE_DIR})

set(SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")
# What a sanitized or fuzzing tree adds to every compile and link, kept in
# variables for the odd target (plain C) that cannot link project_settings.
set(PROJECT_SANITIZE_COMPILE_OPTIONS "")
set(PROJECT_SANITIZE_LINK_OPTIONS "")
if(SANITIZE)
  set(PROJECT_SANITIZE_COMPILE_OPTIONS -fsanitize=${SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  set(PROJECT_SANITIZE_LINK_OPTIONS -fsanitize=${SANITIZE})
endif()

# A fuzzing tree: everything is built for libFuzzer (coverage without its
# main) with ASan+UBSan, so the fuzz targets link the ordinary libraries and
# the unit tests run under the same sanitizers.
if(BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BUILD_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  if(SANITIZE)
    message(FATAL_ERROR "BUILD_FUZZ brings its own sanitizers; leave SANITIZE empty")
  endif()
  set(PROJECT_SANITIZE_COMPILE_OPTIONS -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  set(PROJECT_SANITIZE_LINK_OPTIONS -fsanitize=address,undefined)
endif()
target_compile_options(project_settings INTERFACE ${PROJECT_SANITIZE_COMPILE_OPTIONS})
target_link_options(project_settings INTERFACE ${PROJECT_SANITIZE_LINK_OPTIONS})
