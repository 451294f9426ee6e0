# The test programs' own sources compiled without optimisation
# (-DVELMORA_OPTIMIZE_TEST_CODE=OFF, as CI builds): the code under test keeps
# the build's optimisation, where a fault that only an optimised program
# shows must show, while the test sources, whose GoogleTest macros make the
# largest functions of the tree, compile several times faster.
set(velmora_test_code_options -O0)
velmora_targets_below(${PROJECT_SOURCE_DIR} velmora_test_code_targets)
foreach(target IN LISTS velmora_test_code_targets)
  get_target_property(type ${target} TYPE)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  if(type STREQUAL "EXECUTABLE" AND libraries MATCHES "GTest::")
    target_compile_options(${target} PRIVATE ${velmora_test_code_options})
  endif()
endforeach()
