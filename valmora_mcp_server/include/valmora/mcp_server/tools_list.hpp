#pragma once

#include <string_view>

namespace valmora::mcp_server {

// The compact JSON of tools_list_result() over the project's openrpc.json,
// made when the program is built (generator/generate_tools_list.cpp).
extern const std::string_view kToolsListResult;

}  // namespace valmora::mcp_server
