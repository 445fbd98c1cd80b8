# Fuzz targets. Every target's entry point (LLVMFuzzerTestOneInput) is built
# twice:
#  - in every build with tests, linked with a small main that replays the target's seed
#    corpus and the inputs that once failed (ctest runs it), so a fixed fault
#    stays fixed whatever the compiler;
#  - with clang and VALMORA_FUZZ=ON, as a libFuzzer program NAME for
#    scripts/fuzz.sh.
# A target NAME keeps its inputs in the calling library's folder:
# fuzz/corpus/NAME (seeds) and fuzz/regressions/NAME (inputs that once failed).

option(VALMORA_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(VALMORA_FUZZ_ENABLED OFF)
if(VALMORA_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(VALMORA_FUZZ_ENABLED ON)
    # Coverage hooks in every library, so that libFuzzer steers by the
    # libraries' branches and not only the entry point's; every program links
    # the runtime that defines them. Test programs stay without hooks: the
    # hooks make stack frames larger, and some tests go deep on purpose.
    add_compile_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,STATIC_LIBRARY>:-fsanitize=fuzzer-no-link>)
    add_link_options(-fsanitize=fuzzer-no-link)
  else()
    message(WARNING "VALMORA_FUZZ needs clang; the libFuzzer targets are not built")
  endif()
endif()

set(VALMORA_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/../tools/fuzz_replay/fuzz_replay_main.cpp)

# valmora_add_fuzzer(NAME SOURCES... LIBRARIES... [INCLUDE_DIRECTORIES...])
function(valmora_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;INCLUDE_DIRECTORIES" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  set(regressions ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/regressions/${name})

  if(BUILD_TESTING)
    add_executable(${name}_replay ${ARG_SOURCES} ${VALMORA_FUZZ_REPLAY_MAIN})
    valmora_target_warnings(${name}_replay)
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBRARIES})
    target_include_directories(${name}_replay PRIVATE ${ARG_INCLUDE_DIRECTORIES})
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${regressions} ${corpus})
  endif()

  if(VALMORA_FUZZ_ENABLED)
    add_executable(${name} ${ARG_SOURCES})
    valmora_target_warnings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    target_include_directories(${name} PRIVATE ${ARG_INCLUDE_DIRECTORIES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # One target builds every fuzzer and nothing else (scripts/fuzz.sh).
    if(NOT TARGET valmora_fuzzers)
      add_custom_target(valmora_fuzzers)
    endif()
    add_dependencies(valmora_fuzzers ${name})
  endif()
endfunction()
