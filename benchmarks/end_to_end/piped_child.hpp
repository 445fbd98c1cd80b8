#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Starting the programs the benchmark drives, and reading what the kernel
// counts for them.
namespace valmora::end_to_end {

// A child with pipes on its standard input and output; stderr is inherited.
struct PipedChild {
  pid_t pid = -1;
  int input = -1;   // write end of the child's standard input
  int output = -1;  // read end of the child's standard output
};

// Starts `argv` with exactly `environment` (NAME=value entries).
PipedChild start_child(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment);
// Closes the child's input and output and waits for it to end.
void finish_child(PipedChild& child);

struct FinishedChild {
  int status = -1;     // the exit status, -1 when it did not exit
  std::string output;  // all it wrote to its standard output
};
// Starts `argv` with exactly `environment`, its standard input closed, and
// waits for it to end.
FinishedChild run_to_end(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment);

// The CPU time of all threads of `pid` so far, in nanoseconds.
std::uint64_t process_cpu_ns(pid_t pid);
// A "Vm..." line of /proc/PID/status in bytes (e.g. "VmHWM", "VmRSS").
std::uint64_t process_memory_bytes(pid_t pid, const std::string& field);

// Monotonic clock and this process's CPU clock, in nanoseconds.
std::uint64_t now_ns();
std::uint64_t own_cpu_ns();

}  // namespace valmora::end_to_end
