#pragma once

#include <span>
#include <string>
#include <string_view>

namespace valmora::mcp_server {

// One tool: a JSON-RPC method of the application, with the words a model
// reads to choose it. Its schemas come from openrpc.json (tool_schemas.hpp).
struct Tool {
  std::string_view method;
  std::string_view title;
  std::string_view description;
  // Whether its result is a page whose length the `size` argument sets, so
  // that an answer too large can say what to ask for instead.
  bool takes_page_size = false;
  // Whether it takes the argument `fields`, the server's own (never sent to
  // the price service), which names the members of each item to keep.
  bool takes_fields = false;
};

// The three tools, in the order tools/list gives them.
std::span<const Tool> tools();

// The tool's name: the method's name with "." and "-" written as "_", since
// several hosts pass tool names to model APIs that accept only letters,
// digits, "_" and "-".
std::string tool_name(std::string_view method);

// The tool named `name`, or nullptr.
const Tool* find_tool(std::string_view name);

}  // namespace valmora::mcp_server
