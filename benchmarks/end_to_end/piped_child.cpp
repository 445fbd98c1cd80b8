/*
 * Runs child processes with pipes on their standard input and output, and reads CPU time, memory
 * and clocks from the kernel. A child from `start_child` keeps its pipes open until `finish_child`
 * closes them and reaps it, while `run_to_end` goes through the whole course in one call.
 */
#include "piped_child.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "processes/child_process.hpp"

namespace valmora::end_to_end {

PipedChild start_child(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment) {
  int in[2];
  int out[2];
  // Close-on-exec keeps these descriptors out of other programs started later; a stray copy of a
  // write end would hold back the reader's end of input.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
  PipedChild child;
  child.pid = test_support::start_process({argv, environment, {in[0], out[1], -1}});
  // The child has its own copies of these two ends. Were `out[1]` left open here, reading `out[0]`
  // would never come to an end after the child exits.
  close(in[0]);
  close(out[1]);
  if (child.pid < 0) throw std::runtime_error("cannot start " + argv[0]);
  child.input = in[1];
  child.output = out[0];
  return child;
}

void finish_child(PipedChild& child) {
  // The input is closed before the wait, because a child that reads until end of input would
  // otherwise never exit. The fields go back to -1, so a second call does nothing.
  if (child.input >= 0) close(child.input);
  if (child.output >= 0) close(child.output);
  child.input = child.output = -1;
  if (child.pid > 0) {
    int status = 0;
    waitpid(child.pid, &status, 0);
    child.pid = -1;
  }
}

FinishedChild run_to_end(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment) {
  PipedChild child = start_child(argv, environment);
  close(child.input);
  child.input = -1;
  FinishedChild finished;
  char buffer[4096];
  // The output is drained before the wait: a child that writes more than the pipe holds would
  // block and never exit.
  for (ssize_t got = 0; (got = read(child.output, buffer, sizeof buffer)) > 0;) {
    finished.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(child.output);
  child.output = -1;
  finished.status = test_support::wait_for_exit(child.pid);
  return finished;
}

// schedstat's first field is the time spent on a CPU, in nanoseconds, per
// thread; the sum over the threads is the process's.
std::uint64_t process_cpu_ns(pid_t pid) {
  std::uint64_t total = 0;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    std::uint64_t on_cpu = 0;
    // A thread that ended after it was listed has no file to read and adds nothing to the sum.
    if (stat >> on_cpu) total += on_cpu;
  }
  return total;
}

std::uint64_t process_memory_bytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The colon makes the whole name match. For "VmRSS", a line with 2048 kB gives 2048 * 1024 =
    // 2097152 bytes; a field that is not found gives 0.
    if (line.rfind(field + ":", 0) == 0) {
      std::istringstream values(line.substr(field.size() + 1));
      std::uint64_t kilobytes = 0;
      values >> kilobytes;
      return kilobytes * 1024;
    }
  }
  return 0;
}

namespace {
std::uint64_t clock_ns(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000U +
         static_cast<std::uint64_t>(now.tv_nsec);
}
}  // namespace

std::uint64_t now_ns() { return clock_ns(CLOCK_MONOTONIC); }
std::uint64_t own_cpu_ns() { return clock_ns(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace valmora::end_to_end
