# The project's warning flags. They are attached to the project's own targets
# only, so that a project that builds valmora inside its own build keeps its
# flags, and warnings become errors only when VALMORA_WERROR asks for it.

# valmora_target_warnings(TARGET) turns on the project's warnings for TARGET.
function(valmora_target_warnings target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
  if(VALMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
