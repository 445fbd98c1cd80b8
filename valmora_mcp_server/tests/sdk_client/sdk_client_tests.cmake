# The test that drives valmora_mcp_server with the Model Context Protocol
# SDKs' own clients (sdk_client_test.mjs), against the local price API.
#
# The SDKs are pinned by package-lock.json; npm ci puts them into the build
# tree beside a copy of the test, which finds them there.
find_program(VALMORA_NODE node REQUIRED)
find_program(VALMORA_NPM npm REQUIRED)
set(sdk_client_dir ${CMAKE_CURRENT_BINARY_DIR}/sdk_client)
foreach(file IN ITEMS package.json package-lock.json sdk_client_test.mjs sdk_clients.mjs)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${file} ${sdk_client_dir}/${file} COPYONLY)
endforeach()
add_test(NAME mcp_sdk_client_install
  COMMAND ${VALMORA_NPM} ci --prefer-offline --no-audit --no-fund
  WORKING_DIRECTORY ${sdk_client_dir})
set_tests_properties(mcp_sdk_client_install PROPERTIES
  FIXTURES_SETUP mcp_sdk_client TIMEOUT 600)

# The v2 client needs Node 20 or later (Debian 12's is 18). With an older
# one, its npm still installs the packages, and the test runs on the Node
# that node_runtime/package-lock.json pins, put into the build tree the same
# way: the binary of the registry's package for this processor (named here,
# since an older npm links no bin for it).
execute_process(COMMAND ${VALMORA_NODE} --version
  OUTPUT_VARIABLE node_version OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "^v" "" node_version "${node_version}")
set(sdk_client_node ${VALMORA_NODE})
if(node_version VERSION_LESS 20)
  if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(node_cpu x64)
  elseif(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(node_cpu arm64)
  else()
    message(FATAL_ERROR "Node ${node_version} is older than the MCP SDK's v2 client needs, "
      "and no Node package is pinned for ${CMAKE_HOST_SYSTEM_PROCESSOR}: install Node 20 or "
      "later and name it with -DVALMORA_NODE=PATH")
  endif()
  set(node_runtime_dir ${sdk_client_dir}/node_runtime)
  foreach(file IN ITEMS package.json package-lock.json)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/node_runtime/${file} ${node_runtime_dir}/${file}
      COPYONLY)
  endforeach()
  add_test(NAME mcp_sdk_client_node_install
    COMMAND ${VALMORA_NPM} ci --prefer-offline --no-audit --no-fund
    WORKING_DIRECTORY ${node_runtime_dir})
  set_tests_properties(mcp_sdk_client_node_install PROPERTIES
    FIXTURES_SETUP mcp_sdk_client TIMEOUT 600)
  set(sdk_client_node ${node_runtime_dir}/node_modules/node-linux-${node_cpu}/bin/node)
  message(STATUS "Node ${node_version} is older than the MCP SDK's v2 client needs: "
    "its test runs on the Node of ${node_runtime_dir}")
endif()

add_test(NAME mcp_sdk_client COMMAND ${sdk_client_node} sdk_client_test.mjs
  WORKING_DIRECTORY ${sdk_client_dir})
set_tests_properties(mcp_sdk_client PROPERTIES
  FIXTURES_REQUIRED mcp_sdk_client
  TIMEOUT 300
  ENVIRONMENT "VALMORA_MCP_SERVER=$<TARGET_FILE:valmora_mcp_server>;VALMORA_RPC_SERVER=$<TARGET_FILE:valmora_rpc_server>;VALMORA_LOCAL_PRICE_API=$<TARGET_FILE:valmora_local_price_api>")
