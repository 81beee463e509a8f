# Unit tests are GoogleTest executables run under Wine (the toolchain's emulator).
include(CTest)
include(GoogleTest)

# lumora_add_tests(<name> SOURCES ... LIBS ...)
function(lumora_add_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    PROPERTIES TIMEOUT 300 LABELS unit)
endfunction()
