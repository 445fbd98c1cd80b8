#pragma once

#include "valmora/rpc_server/process_main.hpp"

namespace valmora::rpc_server {

// What valmora_rpc_server prints for --help and --version.
extern const ProgramTexts kRpcServerTexts;

}  // namespace valmora::rpc_server
