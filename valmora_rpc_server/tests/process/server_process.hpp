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
  // A standard descriptor (0, 1 or 2) that the server starts without, closed
  // between fork and exec (close_stdout closes the reading end of its pipe
  // instead), or -1. What it would have written there comes back empty.
  int closed_stream = -1;
  // The server writes into a regular file instead of a pipe; its contents
  // become Finished::out.
  bool stdout_to_file = false;
};

// Runs the built server to its end, feeding `launch.input` and collecting both
// outputs. A child that neither reads, writes nor ends for a minute is killed,
// so a hang fails the test instead of stalling the run. The calling process
// must ignore SIGPIPE.
Finished run_server(const Launch& launch);

// The variables of a server that talks to `base_uri` directly, trusts the
// test CA, and reads no proxy from the environment.
Launch::Environment direct_environment(const std::string& base_uri);

// The built server in a conversation: each line is written only after the
// answer to the one before has been read, so that a test can change the world
// (stop a proxy, close connections) between two requests.
class ServerSession {
 public:
  explicit ServerSession(const Launch::Environment& environment);
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  bool ok() const { return pid_ > 0; }
  // Writes `line` and a line feed, and returns the next line of output
  // without its line feed; empty, with a test failure, when none comes
  // within a minute or the server ends.
  std::string ask(const std::string& line);
  // Writes `bytes` as they are; false, with a test failure, when the server
  // does not take them.
  bool send(const std::string& bytes);
  // The next line of output, as `ask` waits for it; `line` names what it
  // answers in a failure.
  std::string next_answer(const std::string& line);
  // Closes the input and waits for the end: the rest of the output and what
  // the server wrote on standard error.
  Finished finish();

 private:
  int pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::string pending_out_;  // output read past the last line handed out
};

}  // namespace valmora::rpc_server::testing
