#include <utility>

#include "program_texts.hpp"
#include "valmora/mcp_server/stdio_mcp_server.hpp"
#include "valmora/rpc_server/adapters/env_config.hpp"
#include "valmora/rpc_server/adapters/wired_application.hpp"
#include "valmora/rpc_server/process_main.hpp"

namespace {

namespace adapters = valmora::rpc_server::adapters;

// The same configuration and application as valmora_rpc_server's, served
// as MCP tools until standard input ends.
valmora::Result<void, valmora::rpc_server::ProcessError> serve() {
  // The configuration is read before any input, so a bad variable ends the
  // process with nothing read and nothing answered.
  auto configured = adapters::RpcServerConfig::from_env();
  if (!configured) return valmora::fail(std::move(configured).error());
  adapters::RpcServerConfig& config = configured.value();
  return valmora::mcp_server::run_mcp_stdio(adapters::wire_application(config),
                                            config.max_concurrent_requests);
}

}  // namespace

// The environment is the whole configuration: only --help and --version are
// looked at, and every other argument is ignored.
int main(int argc, char** argv) {
  return valmora::rpc_server::run_server_program(argc, argv, valmora::mcp_server::kMcpServerTexts,
                                                 &serve);
}
