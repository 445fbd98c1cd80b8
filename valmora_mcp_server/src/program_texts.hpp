#pragma once

#include "valmora/rpc_server/process_main.hpp"

namespace valmora::mcp_server {

// What valmora_mcp_server prints for --help and --version.
extern const rpc_server::ProgramTexts kMcpServerTexts;

}  // namespace valmora::mcp_server
