#pragma once

#include <cstdint>
#include <string>

#include "valmora/mcp_server/tool_catalogue.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace valmora::mcp_server {

// The longest result by default, in characters (Unicode code points) of its
// text: about what 25,000 tokens hold, which hosts take at most.
inline constexpr std::uint64_t kDefaultMaxResultChars = 100000;

// The compact JSON text of a result, streamed or not.
std::string result_json(const rpc_server::domain::RpcResult& result);

// The answer to a tools/call, made from the application's response to the
// tool's method (same id). A result becomes structuredContent, and its JSON
// text one text content item; an error becomes a result with isError true
// and the error's message as its text, as does a result whose text is
// longer than `max_result_chars` code points (0: no limit), saying how long
// it was and, for a page, what would fit.
rpc_server::domain::RpcResponse tool_call_answer(
    const Tool& tool, rpc_server::domain::RpcResponse response,
    std::uint64_t max_result_chars = kDefaultMaxResultChars);

}  // namespace valmora::mcp_server
