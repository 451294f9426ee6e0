# Run by CTest (see TestSuites.cmake): writes the CTest commands that run
# the suites of velmora_suite_program, a few at a time, to
# velmora_suite_list. A test is named by the suites it runs, joined by "+",
# so that `ctest -R Suite` still finds a suite. A group whose every case
# GoogleTest skips counts as skipped; disabled suites are left out.
execute_process(COMMAND "${velmora_suite_program}" --gtest_list_tests
  WORKING_DIRECTORY "${velmora_suite_directory}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${velmora_suite_program} could not list its tests (${result}):\n${listing}${errors}")
endif()
# A parameter printed after a suite's name may hold list separators.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(commands "")
set(properties "")
foreach(item IN LISTS velmora_suite_properties)
  string(APPEND properties " [==[${item}]==]")
endforeach()
# Suites that share a process: a sanitized test program takes a few tenths
# of a second to start and end, more than most suites take to run.
set(velmora_suites_per_process 8)
include(${CMAKE_CURRENT_LIST_DIR}/AllSkipped.cmake)
set(group "")
set(count 0)
macro(velmora_add_suite_group)
  if(NOT count EQUAL 0)
    string(REPLACE ";" "+" name "${group}")
    string(REPLACE ";" ".*:" filter "${group}")
    string(APPEND commands
      "add_test([==[${name}]==] [==[${velmora_suite_program}]==] [==[--gtest_filter=${filter}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${velmora_suite_directory}]==]"
      " SKIP_REGULAR_EXPRESSION [==[${velmora_all_skipped}]==]${properties})\n")
    set(group "")
    set(count 0)
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  if(suite MATCHES "(^|/)DISABLED_")
    continue()
  endif()
  list(APPEND group "${suite}")
  math(EXPR count "${count} + 1")
  if(count EQUAL velmora_suites_per_process)
    velmora_add_suite_group()
  endif()
endforeach()
velmora_add_suite_group()
if(commands STREQUAL "")
  message(FATAL_ERROR "${velmora_suite_program} lists no test suite")
endif()
file(WRITE "${velmora_suite_list}" "${commands}")
