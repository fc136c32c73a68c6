# kr_library(<name> SOURCES ... DEPS ...)
# Declares the static library kr_<name> from the sources of src/<name>, with
# include paths relative to src/. Every `*_test.cpp` in the folder (and its
# subfolders) goes into the test binary kr_<name>_tests instead, and every
# other source under src/<name>/testing/ into the test-only library
# kr_<name>_testing, which that test binary links (a fuzz target may name it
# too: `// libraries: ... agent agent_testing`).
function(kr_library name)
  cmake_parse_arguments(KR "" "" "DEPS;TEST_DEPS" ${ARGN})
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
  if(testing_sources)
    # Built only for what links it: the test binary, a fuzz target naming it.
    add_library(kr_${name}_testing STATIC EXCLUDE_FROM_ALL ${testing_sources})
    target_link_libraries(kr_${name}_testing PUBLIC kr_${name})
  endif()
  if(test_sources AND KR_BUILD_TESTS)
    add_executable(kr_${name}_tests ${test_sources})
    if(testing_sources)
      target_link_libraries(kr_${name}_tests PRIVATE kr_${name}_testing)
    endif()
    target_link_libraries(kr_${name}_tests PRIVATE kr_${name} ${KR_TEST_DEPS}
                          GTest::gtest GTest::gtest_main)
    target_compile_definitions(kr_${name}_tests PRIVATE
                               KR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    kr_discover_tests(kr_${name}_tests LABEL ${name})
  endif()
endfunction()

# Where the test services fixture (tests/services) keeps its state; its
# environment file is ${KR_TEST_SERVICES_STATE}/env.
set(KR_TEST_SERVICES_STATE ${CMAKE_BINARY_DIR}/test-services)

# kr_discover_tests(<target> LABEL <label>)
# Registers the GoogleTest cases of the test binary <target> with CTest. Cases
# of suites whose names end in "Live" (`TEST(WindowsLive, ...)`) run against
# the real test services: they require the fixture kr_test_services, get its
# DISPLAY, KR_TEST_WM_DISPLAY, PULSE_SERVER and KR_TEST_PULSE_PIPE, and run
# one at a time (they share the servers' screens, pointer and sinks).
# `ctest -R Live` runs every live test.
function(kr_discover_tests target)
  cmake_parse_arguments(KR "" "LABEL" "" ${ARGN})
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/services/service_env.cpp)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*Live.*"
                       PROPERTIES LABELS ${KR_LABEL})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "*Live.*"
                       PROPERTIES LABELS ${KR_LABEL}
                                  FIXTURES_REQUIRED kr_test_services
                                  RESOURCE_LOCK kr_test_services
                                  ENVIRONMENT "KR_TEST_SERVICES_ENV=${KR_TEST_SERVICES_STATE}/env")
endfunction()
