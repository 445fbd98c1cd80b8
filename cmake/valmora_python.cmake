# Tests that are Python scripts run against the built programs.

# Debian's interpreter, for which scripts/install-deps.sh installs the
# modules the scripts need, in preference to another python3 earlier on PATH.
if(NOT VALMORA_PYTHON)
  find_program(VALMORA_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(VALMORA_PYTHON NAMES python3 REQUIRED)
endif()

# valmora_add_python_test(NAME SCRIPT) registers SCRIPT with ctest; it finds
# the server and the local price API through VALMORA_RPC_SERVER and
# VALMORA_LOCAL_PRICE_API.
function(valmora_add_python_test name script)
  add_test(NAME ${name} COMMAND ${VALMORA_PYTHON} ${script})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "VALMORA_LOCAL_PRICE_API=$<TARGET_FILE:valmora_local_price_api>;VALMORA_RPC_SERVER=$<TARGET_FILE:valmora_rpc_server>"
    TIMEOUT 300)
endfunction()
