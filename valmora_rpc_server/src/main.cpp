#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "valmora/rpc_server/adapters/env_config.hpp"
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"
#include "valmora/rpc_server/process_error.hpp"

namespace {

using valmora::rpc_server::ProcessError;
using valmora::rpc_server::domain::RpcRequest;
using valmora::rpc_server::domain::RpcResponse;

// Answers every request with "Method not found" until the application with
// its methods is wired in.
struct MethodNotFoundHandler {
  RpcResponse handle_request(RpcRequest request) const {
    return RpcResponse::method_not_found(std::move(request.id));
  }
};

int report(const ProcessError& error) {
  const std::string text = valmora::rpc_server::render_error_report(error);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  return 1;
}

}  // namespace

int main() {
  // A closed standard output must show up as a write error, not kill us.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    // The configuration is read before any input, so a bad variable ends the
    // process with nothing read and nothing answered.
    auto config = valmora::rpc_server::adapters::RpcServerConfig::from_env();
    if (!config) {
      return report(config.error());
    }
    auto served = valmora::rpc_server::adapters::run_stdio(MethodNotFoundHandler{});
    if (!served) {
      return report(served.error());
    }
    return 0;
  } catch (const std::exception& exception) {
    // Only allocation failures can get here; end with a report, not an abort.
    return report(ProcessError{exception.what(), std::nullopt});
  }
}
