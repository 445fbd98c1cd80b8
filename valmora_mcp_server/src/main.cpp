#include <cstddef>
#include <utility>

#include "program_texts.hpp"
#include "valmora/mcp_server/failure_texts.hpp"
#include "valmora/mcp_server/mcp_settings.hpp"
#include "valmora/mcp_server/stdio_mcp_server.hpp"
#include "valmora/rpc_server/adapters/wired_application.hpp"
#include "valmora/rpc_server/process_main.hpp"

namespace {

// The same configuration and application as valmora_rpc_server's, served
// as MCP tools until standard input ends.
valmora::Result<void, valmora::rpc_server::ProcessError> serve() {
  // The environment is read once, here, and only through this copy.
  const valmora::Environment environment = valmora::Environment::of_process();
  return valmora::rpc_server::adapters::serve_from_environment(
      environment,
      [&environment](auto application, std::size_t max_running_calls)
          -> valmora::Result<void, valmora::rpc_server::ProcessError> {
        // Its own settings come after every setting it shares.
        auto settings = valmora::mcp_server::McpSettings::from_lookup(
            valmora::rpc_server::adapters::settings_lookup(environment));
        if (!settings) return valmora::fail(std::move(settings).error());
        return valmora::mcp_server::run_mcp_stdio(std::move(application), max_running_calls,
                                                  settings->max_result_chars);
      },
      // Failures in words for a model: the argument, the API's reason.
      [](const valmora::rpc_server::adapters::RpcServerConfig& config) {
        return valmora::mcp_server::mcp_failure_words(config.base_uri_is_default);
      });
}

}  // namespace

// The environment is the whole configuration: only --help and --version are
// looked at, and every other argument is ignored.
int main(int argc, char** argv) {
  return valmora::rpc_server::run_server_program(argc, argv, valmora::mcp_server::kMcpServerTexts,
                                                 &serve);
}
