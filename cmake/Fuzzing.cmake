# The fuzz targets in the test suite: each runs for a few seconds over its
# checked-in corpus as a test (new inputs it finds go to fuzz-work/, never
# into the source tree). A build made with clang and VELMORA_FUZZ=ON (as CI
# makes it) has the targets among its own programs, so the libraries they
# drive are compiled once; any other build, when clang and its libFuzzer are
# there, makes them in a clang build of the tree of its own under fuzz-build/.
# Without clang they are left out, and the configure step says so.
if(VELMORA_FUZZ)
  set(velmora_fuzz_bin ${PROJECT_BINARY_DIR}/bin)
else()
  find_program(VELMORA_CLANG clang)
  find_program(VELMORA_CLANGXX clang++)
  if(VELMORA_REQUIRE_FUZZ)
    set(fuzz_missing FATAL_ERROR)
  else()
    set(fuzz_missing STATUS)
  endif()
  if(NOT VELMORA_CLANG OR NOT VELMORA_CLANGXX)
    message(${fuzz_missing} "clang not found: the fuzz targets are not built or run")
    return()
  endif()
  set(probe ${PROJECT_BINARY_DIR}/fuzz-probe)
  file(WRITE ${probe}/probe.cpp
    "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
  execute_process(COMMAND ${VELMORA_CLANGXX} -fsanitize=fuzzer,address ${probe}/probe.cpp -o ${probe}/probe
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(NOT probe_result EQUAL 0)
    message(${fuzz_missing} "clang has no libFuzzer: the fuzz targets are not built or run")
    return()
  endif()

  # The fuzz build takes this build's type, optimisation and ways of compiling
  # and linking; it builds only the fuzz targets and the libraries they link.
  if(CMAKE_BUILD_TYPE)
    set(fuzz_build_type ${CMAKE_BUILD_TYPE})
  else()
    set(fuzz_build_type Debug)
  endif()
  string(TOUPPER ${fuzz_build_type} fuzz_config)
  include(ExternalProject)
  ExternalProject_Add(velmora_fuzz_build
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/fuzz-build
    CMAKE_ARGS
      -DCMAKE_C_COMPILER=${VELMORA_CLANG}
      -DCMAKE_CXX_COMPILER=${VELMORA_CLANGXX}
      -DCMAKE_BUILD_TYPE=${fuzz_build_type}
      "-DCMAKE_C_FLAGS_${fuzz_config}=${CMAKE_C_FLAGS_${fuzz_config}}"
      "-DCMAKE_CXX_FLAGS_${fuzz_config}=${CMAKE_CXX_FLAGS_${fuzz_config}}"
      -DVELMORA_UNITY_BUILD=${VELMORA_UNITY_BUILD}
      -DVELMORA_FAST_LINKER=${VELMORA_FAST_LINKER}
      -DVELMORA_FUZZ=ON
      -DVELMORA_TESTS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target velmora_fuzzers
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)

  set(velmora_fuzz_bin ${PROJECT_BINARY_DIR}/fuzz-build/bin)
endif()

# Leaks are left to the unit tests: the run time keeps its tables between
# inputs.
foreach(target compiler preprocessor object_loader settings koral index filter paradox config resource_template wmf emf regexp
               image_detect image_bmp image_gif image_pcx image_xbm image_jpeg image_tiff image_eps image_metafile)
  set(work ${PROJECT_BINARY_DIR}/fuzz-work/${target})
  file(MAKE_DIRECTORY ${work})
  # A picture costs memory in proportion to its file: a reader that sets
  # aside what a few bytes declare fails the run.
  set(memory_limit)
  if(target MATCHES "^image_")
    set(memory_limit -rss_limit_mb=512)
  endif()
  add_test(NAME fuzz.${target}
    COMMAND ${velmora_fuzz_bin}/${target}_fuzz -max_total_time=4 -timeout=10 -detect_leaks=0 ${memory_limit}
            ${work} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
endforeach()
