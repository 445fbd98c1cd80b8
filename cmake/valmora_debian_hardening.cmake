# Debian's hardening flags, as dpkg-buildflags gives them to every package
# build: _FORTIFY_SOURCE, the stack protector, format checks, and relro with
# bindnow (hardening=+all adds bindnow to the default set). They go to every
# target of the build; optimisation and debug information stay the build
# type's. scripts/package.sh and the test command's g++ build turn this
# on, so the package the package test checks is built as a packager builds it.
option(VALMORA_DEBIAN_HARDENING
  "Compile and link with Debian's hardening flags (dpkg-buildflags, package dpkg-dev)" OFF)

if(VALMORA_DEBIAN_HARDENING)
  foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    # dpkg-buildflags maps the folder it runs in to "." in debug paths.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
        dpkg-buildflags --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "VALMORA_DEBIAN_HARDENING needs dpkg-buildflags (package dpkg-dev)")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g|O[0-9sz]?)$")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
endif()
