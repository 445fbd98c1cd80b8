/*
 * Builds the server's settings from an environment lookup, with a default for the result limit; a
 * value that fails to parse is returned as the error.
 */
#include "valmora/mcp_server/mcp_settings.hpp"

namespace valmora::mcp_server {

Result<McpSettings, rpc_server::ProcessError> McpSettings::from_lookup(
    const rpc_server::adapters::EnvironmentLookup& lookup) {
  McpSettings settings;
  VALMORA_TRY_ASSIGN(settings.max_result_chars,
                     rpc_server::adapters::parse_u64_env(lookup, "VALMORA_MCP_MAX_RESULT_CHARS",
                                                         kDefaultMaxResultChars));
  return settings;
}

}  // namespace valmora::mcp_server
