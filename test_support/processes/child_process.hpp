#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace valmora::test_support {

// A stream the child starts without: its descriptor is closed.
inline constexpr int kClosedStream = -2;

// Where a child's standard streams go: a descriptor of this process each,
// -1 for the stream this process has, or kClosedStream.
struct StandardStreams {
  int input = -1;
  int output = -1;
  int error = -1;
};

// A program to start: its arguments (argv[0] is looked up in PATH when it
// has no slash), its environment as NAME=value entries (this process's own
// when none is given) and its standard streams. SIGPIPE is back at its
// default in the child, as a shell would start it.
struct ProcessStart {
  std::vector<std::string> argv;
  std::optional<std::vector<std::string>> environment;
  StandardStreams streams;
};

// The one way tests and benchmarks start a program; its pid, or -1 when it
// could not be started.
pid_t start_process(const ProcessStart& start);

// Waits for `pid` to end; its exit status, or -1 when it did not exit.
int wait_for_exit(pid_t pid);

// Runs a program to its end with its output sent to `log_file` (or
// discarded); its exit status, or -1 when it could not run.
int run_command(const std::vector<std::string>& argv, const std::string& log_file = {});

// A program running beside the test (a proxy, a server), ended with SIGTERM
// (SIGKILL if it lingers) when the object goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const std::vector<std::string>& argv, const std::string& log_file = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  bool running() const { return pid_ > 0; }
  void stop();

 private:
  pid_t pid_ = -1;
};

}  // namespace valmora::test_support
