# velmora_test_suites(<target> [PROPERTIES <name> <value>...])
# Registers the GoogleTest suites of <target> as CTest tests, each running a
# few suites in one process (ListTestSuites.cmake). A sanitized test program
# takes a few tenths of a second to start and end, which, paid for every
# case, was most of the suite's run time on two cores. The suites are listed
# when CTest first runs a built program (and again whenever the program, or
# the rule that lists it, is newer than its list), so a program that cannot
# list its cases fails the run instead of dropping out.
function(velmora_test_suites target)
  cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
  set(properties ENVIRONMENT "VELMORA_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${ARG_PROPERTIES})
  set(quoted "")
  foreach(item IN LISTS properties)
    string(APPEND quoted " [==[${item}]==]")
  endforeach()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(velmora_suite_program [==[$<TARGET_FILE:${target}>]==])
set(velmora_suite_list [==[${list_file}]==])
set(velmora_suite_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(velmora_suite_properties${quoted})
if(NOT EXISTS \"\${velmora_suite_program}\")
  # A build of some targets only: the program left out is one failing test,
  # and the tests of the programs that were built still run.
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
else()
  if(NOT EXISTS \"\${velmora_suite_list}\" OR \"\${velmora_suite_program}\" IS_NEWER_THAN \"\${velmora_suite_list}\"
     OR [==[${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake]==] IS_NEWER_THAN \"\${velmora_suite_list}\"
     OR [==[${PROJECT_SOURCE_DIR}/cmake/AllSkipped.cmake]==] IS_NEWER_THAN \"\${velmora_suite_list}\")
    include([==[${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake]==])
  endif()
  include(\"\${velmora_suite_list}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
