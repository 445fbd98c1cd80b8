#include <cstddef>
#include <utility>

#include "command_line.hpp"
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"
#include "valmora/rpc_server/adapters/wired_application.hpp"
#include "valmora/rpc_server/process_main.hpp"

namespace {

namespace adapters = valmora::rpc_server::adapters;

// Serves standard input until it ends.
valmora::Result<void, valmora::rpc_server::ProcessError> serve() {
  // The environment is read once, here, and only through this copy.
  return adapters::serve_from_environment(
      valmora::Environment::of_process(), [](auto application, std::size_t max_in_flight) {
        return adapters::run_stdio(std::move(application), max_in_flight);
      });
}

}  // namespace

// The environment is the whole configuration: only --help and --version are
// looked at, and every other argument is ignored.
int main(int argc, char** argv) {
  return valmora::rpc_server::run_server_program(argc, argv, valmora::rpc_server::kRpcServerTexts,
                                                 &serve);
}
