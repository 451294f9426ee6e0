# Run by CTest (see TestSuites.cmake): writes the CTest commands that run
# each suite of velmora_suite_program to velmora_suite_list. Suites whose
# every case GoogleTest skips count as skipped; disabled suites are left out.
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
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  if(suite MATCHES "(^|/)DISABLED_")
    continue()
  endif()
  string(APPEND commands
    "add_test([==[${suite}]==] [==[${velmora_suite_program}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${velmora_suite_directory}]==]"
    " SKIP_REGULAR_EXPRESSION [==[\\[  PASSED  \\] 0 tests]==]${properties})\n")
endforeach()
if(commands STREQUAL "")
  message(FATAL_ERROR "${velmora_suite_program} lists no test suite")
endif()
file(WRITE "${velmora_suite_list}" "${commands}")
