#pragma once

#include <string>

#include "valmora/base/result.hpp"
#include "valmora/json/json_value.hpp"

namespace valmora::mcp_server {

// The result of tools/list, {"tools": [...]}, made from the OpenRPC
// description of the methods: for each tool of tools(), its name, title and
// description, an inputSchema of the method's params (each with the param's
// description; the required ones listed) and an outputSchema that is the
// method's result schema with every "$ref" resolved under "$defs", so that
// each schema stands alone. Fails with what is missing or unusable in
// `openrpc`.
Result<json::JsonValue, std::string> tools_list_result(const json::JsonValue& openrpc);

}  // namespace valmora::mcp_server
