# Helpers for the libraries' test and benchmark programs. Callers put their
# tests inside if(BUILD_TESTING); the benchmark helper checks
# VALMORA_BENCHMARKS itself.

# valmora_add_tests(NAME SOURCES... LIBRARIES...) builds one GoogleTest program
# and registers each of its tests with ctest.
function(valmora_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  valmora_target_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
endfunction()

# valmora_add_benchmark(NAME SOURCES... LIBRARIES...) builds one Google
# Benchmark program; benchmarks are run by hand, never by ctest.
function(valmora_add_benchmark name)
  if(NOT VALMORA_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  valmora_target_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} benchmark::benchmark benchmark::benchmark_main)
endfunction()
