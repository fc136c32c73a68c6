# kr_library(<name> DEPS ... [TEST_DEPS ...] [TESTING_DEPS ...])
# Declares the static library kr_<name> from the sources of src/<name>, with
# include paths relative to src/. Every `*_test.cpp` in the folder (and its
# subfolders) goes into the test binary kr_<name>_tests instead. Sources in a
# `testing/` subfolder are test support for this and other libraries' tests:
# they form kr_<name>_testing (linked with kr_<name>, GoogleTest and
# TESTING_DEPS), which kr_<name>_tests links and others name in TEST_DEPS.
function(kr_library name)
  cmake_parse_arguments(KR "" "" "DEPS;TEST_DEPS;TESTING_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(lib_sources)
  set(test_sources)
  set(testing_sources)
  foreach(src ${all_sources})
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(src MATCHES "/testing/[^/]*\\.cpp$")
      list(APPEND testing_sources ${src})
    elseif(NOT src MATCHES "/fuzz_[^/]*\\.cpp$")
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  add_library(kr_${name} STATIC ${lib_sources})
  target_include_directories(kr_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(kr_${name} PUBLIC ${KR_DEPS})
  if(testing_sources AND KR_BUILD_TESTS)
    add_library(kr_${name}_testing STATIC ${testing_sources})
    target_link_libraries(kr_${name}_testing PUBLIC kr_${name} GTest::gtest ${KR_TESTING_DEPS})
    list(APPEND KR_TEST_DEPS kr_${name}_testing)
  endif()
  if(test_sources AND KR_BUILD_TESTS)
    add_executable(kr_${name}_tests ${test_sources})
    target_link_libraries(kr_${name}_tests PRIVATE kr_${name} ${KR_TEST_DEPS}
                          GTest::gtest GTest::gtest_main)
    target_compile_definitions(kr_${name}_tests PRIVATE
                               KR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(kr_${name}_tests DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS ${name})
  endif()
endfunction()
