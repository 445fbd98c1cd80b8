#include "processes/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace valmora::test_support {

namespace {

// The pointers refer into `texts`, which must stay alive and unchanged until the spawn call
// returns. The closing null marks the end of the array, as exec expects for arguments and
// environment alike.
std::vector<char*> pointers_to(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A program with standard input from /dev/null and both outputs to
// `log_file` (or /dev/null).
pid_t start_logged(const std::vector<std::string>& argv, const std::string& log_file) {
  const int output = log_file.empty()
                         ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                         : open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = start_process({argv, std::nullopt, {input, output, output}});
  if (output >= 0) close(output);
  if (input >= 0) close(input);
  return pid;
}

}  // namespace

pid_t start_process(const ProcessStart& start) {
  if (start.argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int targets[3] = {0, 1, 2};
  const int sources[3] = {start.streams.input, start.streams.output, start.streams.error};
  for (int i = 0; i < 3; ++i) {
    if (sources[i] >= 0) posix_spawn_file_actions_adddup2(&actions, sources[i], targets[i]);
    if (sources[i] == kClosedStream) posix_spawn_file_actions_addclose(&actions, targets[i]);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args = pointers_to(start.argv);
  std::vector<char*> own_environment;
  if (start.environment) own_environment = pointers_to(*start.environment);
  char* const* envp = start.environment ? own_environment.data() : environ;
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

int wait_for_exit(pid_t pid) {
  int status = 0;
  // A signal handled in this process can interrupt the wait, which must then start again or the
  // child stays unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_command(const std::vector<std::string>& argv, const std::string& log_file) {
  const pid_t pid = start_logged(argv, log_file);
  if (pid < 0) return -1;
  return wait_for_exit(pid);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& log_file)
    : pid_(start_logged(argv, log_file)) {}

ChildProcess::~ChildProcess() { stop(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is ended first, or its pid would be lost with nobody to reap it.
    stop();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

void ChildProcess::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // 200 checks, 10 ms apart, give the child about 2 seconds to act on SIGTERM.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace valmora::test_support
