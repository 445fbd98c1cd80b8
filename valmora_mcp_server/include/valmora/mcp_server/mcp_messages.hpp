#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "valmora/json/json_value.hpp"
#include "valmora/mcp_server/protocol_era.hpp"
#include "valmora/mcp_server/tool_catalogue.hpp"
#include "valmora/mcp_server/vendor_list_uses.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace valmora::mcp_server {

// -32600: valid JSON that is no message this server takes (a batch, a bare
// value, a request without "jsonrpc": "2.0" or with an id that is neither a
// string nor a number).
inline constexpr std::int32_t kInvalidRequestCode = -32600;

// A tools/call of a known tool: the application's request for its method,
// with the call's id and the tool's arguments as params.
struct ToolCallRequest {
  const Tool* tool = nullptr;
  rpc_server::domain::RpcRequest request;
  Era era = Era::Legacy;  // the revision its answer is written for
  // `_meta.progressToken` when it is a string or an integer: the client
  // then hears how far the call's GET has come.
  std::optional<json::JsonValue> progress_token;
};

// A request answered from the branch list, which the application's
// vendor.get gets (`request`, with the message's id): a resources/read of
// the branch list, or a completion of the prompt's city argument.
struct BranchListRequest {
  BranchListUse use = BranchListUse::Resource;
  rpc_server::domain::RpcRequest request;
  std::string city_prefix;  // for a completion
  Era era = Era::Legacy;
};

// notifications/cancelled: drop the answer to the request with this id.
struct CancelRequest {
  json::JsonValue request_id;
};

// Nothing to do or answer: a notification, or a response to a request this
// server never sends.
struct NoAnswer {};

// What one input line asks for: nothing, an answer now, a tool call or a
// branch list request to run, or a cancellation.
using McpStep = std::variant<NoAnswer, rpc_server::domain::RpcResponse, ToolCallRequest,
                             BranchListRequest, CancelRequest>;

// Reads one line as an MCP message of `session`. A request is modern when
// its params' `_meta` names a protocol version: the version must be
// 2026-07-28 (else -32022) and `_meta` must hold the client's capabilities
// (else -32602). `initialize` agrees on a legacy version for the session,
// and `ping` needs no agreement; any other request without a version is
// served under the session's legacy version, and before initialize gets
// -32602 naming both ways in. Every other failure is an answer too: -32700
// for a line that is not JSON (or not UTF-8), -32600, -32601 for a method
// that is not offered, -32602 for params that are not an object, an
// unknown tool or arguments that are not an object. Notifications are
// never answered.
McpStep read_mcp_line(std::string_view line, McpSession& session);

}  // namespace valmora::mcp_server
