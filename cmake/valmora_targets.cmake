# Helpers for the kinds of target that the project builds more than once.

# valmora_add_api_library(NAME SOURCES...) builds one of the API libraries:
# each asks one endpoint of the price service through the web client and
# decodes its JSON, with its public headers in include/.
function(valmora_add_api_library name)
  add_library(${name} ${ARGN})
  target_include_directories(${name} PUBLIC include)
  target_link_libraries(${name} PUBLIC valmora_base valmora_json valmora_web_client)
  valmora_target_warnings(${name})
endfunction()

# valmora_add_server_program(NAME SOURCES... LIBRARY lib) builds and
# installs one of the server programs.
function(valmora_add_server_program name)
  cmake_parse_arguments(ARG "" "LIBRARY" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARY})
  valmora_target_warnings(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# valmora_add_api_source_tests(LIBRARY SOURCES...) builds the tests of an API
# library's HTTP source and use case, which ask a stub remote from the test
# support: the program LIBRARY_source_tests.
function(valmora_add_api_source_tests library)
  valmora_add_tests(${library}_source_tests
    SOURCES ${ARGN}
    LIBRARIES ${library} valmora_test_support)
endfunction()
