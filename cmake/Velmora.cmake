# Helpers shared by every folder's CMakeLists.txt.

include(${CMAKE_CURRENT_LIST_DIR}/TestSuites.cmake)

# velmora_tests(<target> SOURCES <files...> LIBS <libraries...>)
# A GoogleTest executable whose suites CTest runs a few to a process. Tests run with
# their own build folder as working directory and never write outside the
# temporary folders they create.
function(velmora_tests target)
  if(NOT VELMORA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} velmora_test_support GTest::gmock GTest::gtest_main)
  velmora_test_suites(${target})
endfunction()

# velmora_benchmark(<target> SOURCES <files...> LIBS <libraries...>)
function(velmora_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
endfunction()

# velmora_targets_below(<dir> <out>): every target defined in <dir> and the
# folders below it.
function(velmora_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    velmora_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
