#include <utility>

#include "command_line.hpp"
#include "valmora/rpc_server/adapters/env_config.hpp"
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"
#include "valmora/rpc_server/adapters/wired_application.hpp"
#include "valmora/rpc_server/process_main.hpp"

namespace {

namespace adapters = valmora::rpc_server::adapters;

// Reads the configuration, wires the application once, then serves standard
// input until it ends. Everything built here is released when this returns.
valmora::Result<void, valmora::rpc_server::ProcessError> serve() {
  // The configuration is read before any input, so a bad variable ends the
  // process with nothing read and nothing answered.
  auto configured = adapters::RpcServerConfig::from_env();
  if (!configured) return valmora::fail(std::move(configured).error());
  adapters::RpcServerConfig& config = configured.value();
  return adapters::run_stdio(adapters::wire_application(config), config.max_concurrent_requests);
}

}  // namespace

// The environment is the whole configuration: only --help and --version are
// looked at, and every other argument is ignored.
int main(int argc, char** argv) {
  return valmora::rpc_server::run_server_program(argc, argv, valmora::rpc_server::kRpcServerTexts,
                                                 &serve);
}
