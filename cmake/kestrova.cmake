include(${CMAKE_CURRENT_LIST_DIR}/unity.cmake)

# kr_library(<name> DEPS ... [TEST_DEPS ...] [PCH_HEADERS <header> ...])
# Declares the static library kr_<name> from the sources of src/<name>, with
# include paths relative to src/; PCH_HEADERS names the library's heaviest
# common headers (relative to src/), compiled once as its precompiled header.
# Every `*_test.cpp` in the folder (and its
# subfolders) goes into the test binary kr_<name>_tests instead, and every
# other source under src/<name>/testing/ into the test-only library
# kr_<name>_testing, which that test binary links (a fuzz target may name it
# too: `// libraries: ... agent agent_testing`).
function(kr_library name)
  cmake_parse_arguments(KR "" "" "DEPS;TEST_DEPS;PCH_HEADERS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(lib_sources)
  set(test_sources)
  set(testing_sources)
  foreach(src ${all_sources})
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(src MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/testing/")
      list(APPEND testing_sources ${src})
    elseif(src STREQUAL "${CMAKE_CURRENT_SOURCE_DIR}/main.cpp")
      # A program's main function: the folder's CMakeLists.txt builds the
      # executable from it.
    elseif(NOT src MATCHES "/fuzz_[^/]*\\.cpp$")
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  add_library(kr_${name} STATIC ${lib_sources})
  target_include_directories(kr_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kr_${name} PUBLIC ${KR_DEPS})
  kr_unity_build(kr_${name} ${lib_sources})
  kr_precompile_library_headers(kr_${name} ${KR_PCH_HEADERS})
  if(testing_sources)
    # Built only for what links it: the test binary, a fuzz target naming it.
    add_library(kr_${name}_testing STATIC EXCLUDE_FROM_ALL ${testing_sources})
    target_link_libraries(kr_${name}_testing PUBLIC kr_${name})
  endif()
  if(test_sources AND KR_BUILD_TESTS)
    kr_reused_test_objects(reused kr_${name}_tests)
    if(reused)
      add_executable(kr_${name}_tests ${reused})
    else()
      add_executable(kr_${name}_tests ${test_sources})
    endif()
    if(testing_sources)
      target_link_libraries(kr_${name}_tests PRIVATE kr_${name}_testing)
    endif()
    target_link_libraries(kr_${name}_tests PRIVATE kr_${name} ${KR_TEST_DEPS}
                          GTest::gtest GTest::gtest_main)
    if(reused)
      # What the binary links besides the reused objects, built by
      # kr_reused_test_prerequisites before the main build has made them.
      set(prerequisites kr_${name})
      if(testing_sources)
        list(APPEND prerequisites kr_${name}_testing)
      endif()
      foreach(dep ${KR_TEST_DEPS})
        if(dep MATCHES "^kr_")
          list(APPEND prerequisites ${dep})
        endif()
      endforeach()
      add_dependencies(kr_reused_test_prerequisites ${prerequisites})
      set_property(GLOBAL APPEND PROPERTY KR_REUSED_TEST_TARGETS kr_${name}_tests)
    else()
      target_compile_definitions(kr_${name}_tests PRIVATE
                                 KR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      kr_precompile_test_headers(kr_${name}_tests kr_${name})
      kr_unity_build(kr_${name}_tests ${test_sources})
    endif()
    kr_list_test_objects(kr_${name}_tests)
    kr_discover_tests(kr_${name}_tests LABEL ${name})
  endif()
endfunction()

# The sanitizer build instruments the libraries and the program; the test
# binaries of the libraries in KR_REUSED_TESTS link the test sources' objects
# of the main build (KR_TEST_OBJECTS_FROM, its build folder) instead of
# compiling them once more. Those sources are more than half of that build and
# compile at twice the cost with the sanitizers, while the code they test, in
# the libraries and the program, is what the sanitizers are there to check.
# The main build lists each test binary's objects in test-objects/.
set(KR_TEST_OBJECTS_FROM "" CACHE PATH
    "The main build folder whose test objects the sanitizer build's test binaries link (empty: compile them)")
set(KR_REUSED_TESTS kr_app_tests kr_studio_tests kr_session_tests kr_agent_tests kr_ui_tests CACHE STRING
    "The test binaries the sanitizer build links from the main build's objects")
if(KR_SANITIZE AND KR_TEST_OBJECTS_FROM AND NOT TARGET kr_reused_test_prerequisites)
  add_custom_target(kr_reused_test_prerequisites)
endif()

# kr_list_test_objects(<target>)
# In the main build, writes the objects of the test binary <target> (after a
# line naming the source folder) to test-objects/<target>.txt.
function(kr_list_test_objects target)
  if(KR_SANITIZE OR KR_FUZZ)
    return()
  endif()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-objects/${target}.txt
       CONTENT "source ${CMAKE_SOURCE_DIR}\n$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n")
endfunction()

# kr_reused_test_objects(<out> <target>)
# In the sanitizer build, the main build's objects of the test binary
# <target> when it is one of KR_REUSED_TESTS and the main build, of the same
# sources, lists them; else empty. Only objects are taken (not a precompiled
# header), and not those of the test services' own sources: kr_discover_tests
# compiles them here, where they act on the sanitizers.
function(kr_reused_test_objects out target)
  set(${out} "" PARENT_SCOPE)
  if(NOT KR_SANITIZE OR NOT KR_TEST_OBJECTS_FROM OR NOT target IN_LIST KR_REUSED_TESTS)
    return()
  endif()
  set(list_file ${KR_TEST_OBJECTS_FROM}/test-objects/${target}.txt)
  if(NOT EXISTS ${list_file})
    message(STATUS "${target}: ${list_file} is missing, so its test sources are compiled here")
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  list(POP_FRONT lines first)
  if(NOT first STREQUAL "source ${CMAKE_SOURCE_DIR}")
    message(STATUS "${target}: ${KR_TEST_OBJECTS_FROM} is the build of other sources, so its test sources are compiled here")
    return()
  endif()
  list(FILTER lines INCLUDE REGEX "\\.o$")
  list(FILTER lines EXCLUDE REGEX "/tests/services/[^/]*\\.o$")
  # Made by the main build, perhaps later than this build is configured.
  set_source_files_properties(${lines} PROPERTIES GENERATED TRUE EXTERNAL_OBJECT TRUE)
  set(${out} ${lines} PARENT_SCOPE)
endfunction()

# The test sources compile at -O1 (after the build type's -O2): they are most
# of the build, and a test batch compiles in about a fifth less time and
# memory, while the code under test, in the libraries, keeps the build's own
# optimisation. KR_TESTS_O1=OFF compiles them as the libraries are.
option(KR_TESTS_O1 "Compile the test sources at -O1" ON)
function(kr_test_compile_options target)
  if(KR_TESTS_O1)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  endif()
endfunction()

# Where the test services fixture (tests/services) keeps its state; its
# environment file is ${KR_TEST_SERVICES_STATE}/env.
set(KR_TEST_SERVICES_STATE ${CMAKE_BINARY_DIR}/test-services)

# How many sets of the test services the fixture starts: as many live tests
# run side by side, each on a set of its own. CTest learns the sets as
# resources from ${KR_TEST_RESOURCES} (`ctest --resource-spec-file`, as
# scripts/test runs it), so it starts no more live tests at once than there
# are sets; without it a live test waits in its process for a free set.
set(KR_TEST_SERVICE_SETS 3 CACHE STRING "Sets of test services (X servers, sound server) that live tests share")
if(NOT KR_TEST_SERVICE_SETS MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "KR_TEST_SERVICE_SETS is ${KR_TEST_SERVICE_SETS}; it takes a whole number from 1")
endif()
set(KR_TEST_RESOURCES ${CMAKE_BINARY_DIR}/test-resources.json)
set(kr_sets)
math(EXPR kr_last_set "${KR_TEST_SERVICE_SETS} - 1")
foreach(kr_set RANGE ${kr_last_set})
  list(APPEND kr_sets "{\"id\": \"${kr_set}\", \"slots\": 1}")
endforeach()
list(JOIN kr_sets ", " kr_sets)
file(CONFIGURE OUTPUT ${KR_TEST_RESOURCES} CONTENT
     "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"kr_test_services\": [${kr_sets}]}]}\n")

# kr_discover_tests(<target> LABEL <label>)
# Registers the GoogleTest cases of the test binary <target> with CTest. Cases
# of suites whose names end in "Live" (`TEST(WindowsLive, ...)`) run against
# the real test services: they require the fixture kr_test_services, and each
# gets the DISPLAY, KR_TEST_WM_DISPLAY, PULSE_SERVER and KR_TEST_PULSE_PIPE of
# a set of its own, which it uses alone while it runs (the servers' screens,
# pointer and sinks are shared by whatever runs on them).
# `ctest -R Live` runs every live test.
# Live tests that keep every processor busy themselves (suites ending in
# "UnderLoadLive", cases ending in "Busy") measure what the program holds
# under exactly that load, so they run alone: the rest of the suite running
# beside them would be load on top of the load they ask for.
set(kr_self_loading_tests "*UnderLoadLive.*:*Live.*Busy")
function(kr_discover_tests target)
  cmake_parse_arguments(KR "" "LABEL" "" ${ARGN})
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/services/service_env.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/services/sanitizer_reports.cpp)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*Live.*"
                       PROPERTIES LABELS ${KR_LABEL})
  set(live_properties LABELS ${KR_LABEL}
                      FIXTURES_REQUIRED kr_test_services
                      RESOURCE_GROUPS kr_test_services:1
                      ENVIRONMENT "KR_TEST_SERVICES_ENV=${KR_TEST_SERVICES_STATE}/env")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "*Live.*-${kr_self_loading_tests}"
                       PROPERTIES ${live_properties})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "${kr_self_loading_tests}"
                       PROPERTIES ${live_properties} RUN_SERIAL TRUE)
endfunction()

# The precompiled header of the test binaries (KR_PCH): the heavy standard
# and third-party headers that nearly every test file includes (GoogleTest,
# the JSON library, spdlog, tl::expected, the containers, <filesystem>),
# compiled once as kr_test_pch and reused by every test binary. A test file
# still includes what it uses: KR_PCH=OFF builds without, which shows it.
set(KR_TEST_PCH_HEADERS
    <gtest/gtest.h> <nlohmann/json.hpp> <spdlog/spdlog.h> <tl/expected.hpp>
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <span>
    <sstream> <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>)

# kr_precompile_test_headers(<target> [<library target>])
# Compiles the test binary <target> as test sources compile (at -O1 under
# KR_TESTS_O1) and with the tests' precompiled header. The
# test binary of a library with a precompiled header of its own gets one of
# both sets of headers instead: its tests include the library's heavy headers
# as its sources do, and they are then parsed once for the binary instead of
# once per batch.
function(kr_precompile_test_headers target)
  # A precompiled header holds the optimisation it was made with, and GCC
  # may crash on one of another: the test binaries that share one compile
  # alike.
  kr_test_compile_options(${target})
  if(NOT KR_PCH)
    return()
  endif()
  if(ARGC GREATER 1)
    get_target_property(library_headers ${ARGV1} KR_PCH_HEADERS)
    if(library_headers)
      target_compile_definitions(${target} PRIVATE KR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      target_precompile_headers(${target} PRIVATE ${KR_TEST_PCH_HEADERS} ${library_headers})
      kr_ccache_precompiled(${target})
      return()
    endif()
  endif()
  if(NOT TARGET kr_test_pch)
    add_library(kr_test_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/test_pch.cpp)
    # The same definitions and include folders as the test binaries get
    # from the libraries and GoogleTest, so that every one can use it.
    target_link_libraries(kr_test_pch PRIVATE kr_core GTest::gtest)
    target_compile_definitions(kr_test_pch PRIVATE KR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    kr_test_compile_options(kr_test_pch)
    target_precompile_headers(kr_test_pch PRIVATE ${KR_TEST_PCH_HEADERS})
    kr_ccache_precompiled(kr_test_pch)
  endif()
  # The compiler takes a precompiled header only where the macros it was made
  # with are defined alike: every test binary gets the repository root as
  # every library's test binary has it.
  target_compile_definitions(${target} PRIVATE KR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_precompile_headers(${target} REUSE_FROM kr_test_pch)
  kr_ccache_precompiled(${target})
endfunction()

# kr_precompile_library_headers(<target> <header> ...)
# Compiles the library <target> with a precompiled header of <header>s
# (paths relative to src/): the project model, the edit session and the
# editor's state are parsed once for the library instead of once in every
# batch, which takes about a quarter off compiling the editor's libraries.
# A source still includes what it uses (KR_PCH=OFF shows it); one with
# options or definitions of its own opts out with the source property
# SKIP_PRECOMPILE_HEADERS, as the compiler takes a header precompiled only
# with the options it was made with.
function(kr_precompile_library_headers target)
  if(NOT KR_PCH OR NOT ARGN)
    return()
  endif()
  set(headers)
  foreach(header ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${header})
      message(FATAL_ERROR "${target}'s precompiled header names src/${header}, which does not exist")
    endif()
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/src/${header}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(TARGET ${target} PROPERTY KR_PCH_HEADERS ${headers})
  kr_ccache_precompiled(${target})
endfunction()

# kr_precompile_bench_headers(<target> <library>)
# Compiles the benchmark <target> with the precompiled header of kr_<library>
# where it has one: a bench includes what its library's own sources do, and
# the global options and definitions are the same for both.
function(kr_precompile_bench_headers target lib)
  if(NOT KR_PCH OR NOT TARGET kr_${lib})
    return()
  endif()
  get_target_property(headers kr_${lib} KR_PCH_HEADERS)
  if(headers)
    target_precompile_headers(${target} REUSE_FROM kr_${lib})
    kr_ccache_precompiled(${target})
  endif()
endfunction()

# kr_ccache_precompiled(<target>)
# ccache caches the compiles of a target with a precompiled header only when
# it is told not to look for macros the header might hide
# (sloppiness pch_defines, time_macros) and, for gcc, when the preprocessor
# marks where the header was used (-fpch-preprocess). Nothing without ccache
# as the compiler launcher.
function(kr_ccache_precompiled target)
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(NOT launcher MATCHES "ccache")
    return()
  endif()
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
               env CCACHE_SLOPPINESS=pch_defines,time_macros ${launcher})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()
