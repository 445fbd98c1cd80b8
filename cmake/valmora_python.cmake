# The Python interpreter of the tests that are scripts: Debian's own, for
# which scripts/install-deps.sh installs the modules they need, in preference
# to another python3 earlier on PATH.
if(NOT VALMORA_PYTHON)
  find_program(VALMORA_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(VALMORA_PYTHON NAMES python3 REQUIRED)
endif()
