#pragma once

#include <cstdint>

#include "valmora/base/result.hpp"
#include "valmora/mcp_server/tool_result.hpp"
#include "valmora/rpc_server/adapters/env_config.hpp"
#include "valmora/rpc_server/process_error.hpp"

namespace valmora::mcp_server {

// valmora_mcp_server's own settings, which valmora_rpc_server never reads.
// They are read after every setting the two programs share, so that those
// report their errors first.
struct McpSettings {
  // VALMORA_MCP_MAX_RESULT_CHARS: the longest result text of a tool call, in
  // code points; 0: no limit.
  std::uint64_t max_result_chars = kDefaultMaxResultChars;

  // Reads the settings from `lookup`, numbers as the shared settings read
  // them; the first bad one ends the reading with its error.
  static Result<McpSettings, rpc_server::ProcessError> from_lookup(
      const rpc_server::adapters::EnvironmentLookup& lookup);
};

}  // namespace valmora::mcp_server
