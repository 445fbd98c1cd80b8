#pragma once

#include <cstddef>

#include "valmora/mcp_server/tool_catalogue.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace valmora::mcp_server {

// The longest answer line, line feed included. Clients read stdio into
// buffers of about 10 MiB, and a tool's answer carries its result twice.
inline constexpr std::size_t kMaxAnswerLineBytes = std::size_t{8} << 20;

// The answer to a tools/call, made from the application's response to the
// tool's method (same id). A result becomes structuredContent, and its JSON
// text one text content item; an error becomes a result with isError true
// and the error's message as its text, as does a result whose answer line
// would be longer than `max_line_bytes` (saying how large it was).
rpc_server::domain::RpcResponse tool_call_answer(const Tool& tool,
                                                 rpc_server::domain::RpcResponse response,
                                                 std::size_t max_line_bytes = kMaxAnswerLineBytes);

}  // namespace valmora::mcp_server
