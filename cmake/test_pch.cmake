# SPDX-License-Identifier: Apache-2.0
# Precompiled headers for the test programs: velkor_test_pch(<target>... [OWN]).
#
# A test file spends most of its compile time reading GoogleTest, GoogleMock,
# JsonCpp and the standard headers they pull in, the same for every file.
# Those headers are compiled once, in the small program velkor_test_pch, and
# every test program reuses that result. Each build folder (the main build,
# the sanitizer builds, the mingw-w64 build) compiles it with its own flags.
#
# GCC takes a precompiled header only when the user is compiled with the same
# code-generation settings (-fPIE against -fPIC, -O, -g, the sanitizers, the
# macros the headers read); otherwise it would read the headers again and
# the saving would silently go. -Werror=invalid-pch turns such a mismatch
# into a build error that names the setting. A program whose settings differ
# on purpose (Qt compiles its users with -fPIC, the other tests with -fPIE)
# passes OWN and compiles the headers for itself.
#
# Every header of the set is one a test may include anyway, and every test
# file still includes what it uses, so a build without precompiled headers
# (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON) compiles the same code. A ccache in
# front of the compiler caches the users of a precompiled header only with
# CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;
# the CI run does not use ccache and does not rely on it.

set(VELKOR_TEST_PCH_HEADERS
  <gmock/gmock.h>
  <gtest/gtest.h>
  <json/json.h>
  <algorithm>
  <chrono>
  <cstdint>
  <filesystem>
  <functional>
  <map>
  <memory>
  <optional>
  <string>
  <thread>
  <vector>
)

# The program whose compile of the header set the other test programs reuse.
# An executable, so that it is compiled as they are (-fPIE, where the static
# libraries have -fPIC), with the usage requirements every test program has
# through velkor_test_support: GTEST_HAS_PTHREAD (GoogleTest's), and on
# Windows NOMINMAX and WIN32_LEAN_AND_MEAN (the core's), which the
# standard headers read.
set(velkor_test_pch_source ${CMAKE_BINARY_DIR}/velkor_test_pch/main.cc)
file(CONFIGURE OUTPUT ${velkor_test_pch_source}
  CONTENT "// Holds the test programs' precompiled headers; it does nothing itself.\nint main() { return 0; }\n")
add_executable(velkor_test_pch ${velkor_test_pch_source})
set_target_properties(velkor_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/velkor_test_pch)
target_link_libraries(velkor_test_pch PRIVATE velkor_test_support JsonCpp::JsonCpp GTest::gmock GTest::gtest)
target_precompile_headers(velkor_test_pch PRIVATE ${VELKOR_TEST_PCH_HEADERS})

# Test programs keep line tables only (-g1): a failure's backtrace needs no
# more, and full debug information is about a third of a test file's
# compile time at -O2. They are optimised at -O1 (a file compiles in 5.6 s
# instead of 7.8 s): the code under test keeps the build's own level. Both
# come after the build type's flags, so they win; the donor has them too,
# or its headers would not match.
#
# VELKOR_TEST_COMPILE_OPTIONS: options for the test programs' own files
# alone, such as -fno-sanitize=undefined in the AddressSanitizer build:
# there the undefined-behaviour checks stay in the code under test, and the
# test files, mostly GoogleTest's templates, compile in half the time.
set(VELKOR_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options for the test programs' own files only")
set(velkor_test_options -O1 -g1 ${VELKOR_TEST_COMPILE_OPTIONS})
set(VELKOR_TEST_DEBUG_OPTIONS "$<$<COMPILE_LANGUAGE:CXX>:${velkor_test_options}>")
target_compile_options(velkor_test_pch PRIVATE ${VELKOR_TEST_DEBUG_OPTIONS})

# velkor_test_pch(<target>... [OWN [HEADERS <header>...]]): HEADERS adds
# headers of the program's own to an OWN set, such as Qt's.
function(velkor_test_pch)
  cmake_parse_arguments(PARSE_ARGV 0 arg "OWN" "" "HEADERS")
  foreach(target IN LISTS arg_UNPARSED_ARGUMENTS)
    target_compile_options(${target} PRIVATE ${VELKOR_TEST_DEBUG_OPTIONS})
    if(arg_OWN)
      target_precompile_headers(${target} PRIVATE ${VELKOR_TEST_PCH_HEADERS} ${arg_HEADERS})
    else()
      target_precompile_headers(${target} REUSE_FROM velkor_test_pch)
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror=invalid-pch>)
    endif()
  endforeach()
endfunction()
