#pragma once

#include <string>

#include "valmora/base/result.hpp"
#include "valmora/json/json_value.hpp"

namespace valmora::mcp_server {

// The result of tools/list, {"tools": [...]}, made from the OpenRPC
// description of the methods: for each tool of tools(), its name, title,
// description and four annotations (it only reads), an inputSchema of the
// method's params (each with the param's description, in the form of
// argument_schema_for_models; the required ones listed), with `fields` for a
// tool that takes it, and an outputSchema that is the method's result
// schema in the form of result_schema_for_models with every "$ref" resolved
// under "$defs", so that each schema stands alone; with `fields`, nothing
// inside an item is required but each price's branchId. Fails with what is
// missing or unusable in `openrpc`.
Result<json::JsonValue, std::string> tools_list_result(const json::JsonValue& openrpc);

}  // namespace valmora::mcp_server
