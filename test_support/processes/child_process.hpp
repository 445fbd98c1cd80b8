#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace valmora::test_support {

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

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_port();

// A listening socket on 127.0.0.1 at a port the system chose, which goes to
// `port`; -1 when none could be opened.
int listen_on_loopback(std::uint16_t& port);

// Waits until something accepts connections on 127.0.0.1:port.
bool wait_for_port(std::uint16_t port,
                   std::chrono::milliseconds patience = std::chrono::seconds(10));

}  // namespace valmora::test_support
