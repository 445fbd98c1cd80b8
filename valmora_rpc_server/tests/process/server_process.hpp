#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace valmora::rpc_server::testing {

// What a run of the server left behind.
struct Finished {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when the child did not exit normally
  // Bytes of the input that the server never read.
  std::size_t unread_input = 0;
};

// How to start the server: its standard input, its environment and its
// command-line arguments.
struct Launch {
  using Environment = std::map<std::string, std::optional<std::string>>;

  explicit Launch(std::string stdin_bytes = "", Environment variables = {},
                  std::vector<std::string> args = {})
      : input(std::move(stdin_bytes)),
        environment(std::move(variables)),
        arguments(std::move(args)) {}

  std::string input;
  // Variables set (value) or removed (nullopt) on top of this process's own.
  // The server's own variables (VALMORA_*, HTTPS_PROXY) come only from here.
  Environment environment;
  std::vector<std::string> arguments;
  bool close_stdout = false;
};

// Runs the built server to its end, feeding `launch.input` and collecting both
// outputs. A child that neither reads, writes nor ends for a minute is killed,
// so a hang fails the test instead of stalling the run. The calling process
// must ignore SIGPIPE.
Finished run_server(const Launch& launch);

}  // namespace valmora::rpc_server::testing
