# cmake -P: the skip rule of the suite groups against GoogleTest's summaries.
include(${CMAKE_CURRENT_LIST_DIR}/AllSkipped.cmake)

set(ran "[==========] 2 tests from 1 test suite ran. (3 ms total)\n")
set(cases
  "skip|${ran}[  PASSED  ] 0 tests.\n[  SKIPPED ] 2 tests, listed below:\n[  SKIPPED ] A.B\n[  SKIPPED ] A.C\n"
  "skip|${ran}[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] A.B\n\n  YOU HAVE 1 DISABLED TEST\n\n"
  "run|${ran}[  PASSED  ] 0 tests.\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] A.B\n\n 1 FAILED TEST\n"
  "run|${ran}[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] A.B\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] A.C\n\n 1 FAILED TEST\n"
  "run|${ran}[  PASSED  ] 1 test.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] A.B\n"
  "run|${ran}[  PASSED  ] 2 tests.\n")
set(faults 0)
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} due)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${case}" ${start} -1 output)
  if(output MATCHES "${velmora_all_skipped}")
    set(taken skip)
  else()
    set(taken run)
  endif()
  if(NOT taken STREQUAL due)
    message(SEND_ERROR "taken as '${taken}', not '${due}':\n${output}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults} summaries taken wrongly")
endif()
