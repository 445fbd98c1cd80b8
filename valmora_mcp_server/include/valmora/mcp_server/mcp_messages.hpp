#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

#include "valmora/json/json_value.hpp"
#include "valmora/mcp_server/tool_catalogue.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace valmora::mcp_server {

// The protocol versions this server speaks, newest first. A client that
// asks for one of them gets it; any other request gets the newest.
inline constexpr std::array<std::string_view, 4> kProtocolVersions{"2025-11-25", "2025-06-18",
                                                                   "2025-03-26", "2024-11-05"};

// -32600: valid JSON that is no message this server takes (a batch, a bare
// value, a request without "jsonrpc": "2.0" or with an id that is neither a
// string nor a number).
inline constexpr std::int32_t kInvalidRequestCode = -32600;

// A tools/call of a known tool: the application's request for its method,
// with the call's id and the tool's arguments as params.
struct ToolCallRequest {
  const Tool* tool = nullptr;
  rpc_server::domain::RpcRequest request;
};

// notifications/cancelled: drop the answer to the request with this id.
struct CancelRequest {
  json::JsonValue request_id;
};

// Nothing to do or answer: a notification, or a response to a request this
// server never sends.
struct NoAnswer {};

// What one input line asks for: nothing, an answer now, a tool call to run,
// or a cancellation.
using McpStep =
    std::variant<NoAnswer, rpc_server::domain::RpcResponse, ToolCallRequest, CancelRequest>;

// Reads one line as an MCP message. Every failure is an answer: -32700 for
// a line that is not JSON (or not UTF-8), -32600, -32601 for a method that
// is not offered, -32602 for params that are not an object, an unknown tool
// or arguments that are not an object. Notifications are never answered.
McpStep read_mcp_line(std::string_view line);

}  // namespace valmora::mcp_server
