# Precompiled headers: the standard headers nearly every file includes, and
# GoogleTest's for the test programs. Each set is compiled once, by a target
# of its own, and reused by every target compiled the same way: the libraries
# (position-independent code) and the test programs (executables). Other
# programs have few files and take none.
set(velmora_pch_source ${PROJECT_BINARY_DIR}/pch/empty.cpp)
if(NOT EXISTS ${velmora_pch_source})
  file(WRITE ${velmora_pch_source} "")
endif()
set(velmora_std_headers <algorithm> <cstdint> <cstring> <functional> <map> <memory> <optional> <string>
    <vector>)

add_library(velmora_pch_library STATIC ${velmora_pch_source})
target_precompile_headers(velmora_pch_library PRIVATE ${velmora_std_headers})

if(VELMORA_TESTS)
  add_library(velmora_pch_tests OBJECT ${velmora_pch_source})
  set_target_properties(velmora_pch_tests PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(velmora_pch_tests PRIVATE -fPIE)
  target_link_libraries(velmora_pch_tests PRIVATE GTest::gmock GTest::gtest)
  target_precompile_headers(velmora_pch_tests PRIVATE ${velmora_std_headers} <gtest/gtest.h> <gmock/gmock.h>)
  # Compiled as the test programs are (see TestCode.cmake).
  target_compile_options(velmora_pch_tests PRIVATE ${velmora_test_code_options})
endif()

velmora_targets_below(${PROJECT_SOURCE_DIR} velmora_all_targets)
foreach(target IN LISTS velmora_all_targets)
  if(target MATCHES "^velmora_pch_")
    continue()
  endif()
  get_target_property(sources ${target} SOURCES)
  if(NOT sources MATCHES "\\.cpp(;|$)")
    continue()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  # clang refuses a header compiled with another default visibility.
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(options MATCHES "-fvisibility=")
    continue()
  endif()
  if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
    target_precompile_headers(${target} REUSE_FROM velmora_pch_library)
  elseif(type STREQUAL "EXECUTABLE" AND TARGET velmora_pch_tests AND libraries MATCHES "GTest::")
    target_precompile_headers(${target} REUSE_FROM velmora_pch_tests)
  endif()
endforeach()
