# Helpers shared by every folder's CMakeLists.txt.

# velmora_tests(<target> SOURCES <files...> LIBS <libraries...>)
# A GoogleTest executable whose cases CTest lists one by one. Tests run with
# their own build folder as working directory and never write outside the
# temporary folders they create.
function(velmora_tests target)
  if(NOT VELMORA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} velmora_test_support GTest::gmock GTest::gtest_main)
  # Listing a sanitized program's cases on a loaded two-core machine can take
  # longer than the default five seconds, which would fail the whole run.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VELMORA_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# velmora_benchmark(<target> SOURCES <files...> LIBS <libraries...>)
function(velmora_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
endfunction()
