#include "server_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "pki/test_pki.hpp"
#include "processes/child_process.hpp"

extern char** environ;

namespace valmora::rpc_server::testing {

namespace {

// Reads what one pipe holds into its sink; at the pipe's end, or on an error,
// closes it and marks it -1.
void read_available(int& fd, std::string& sink) {
  char buffer[65536];
  const ssize_t count = read(fd, buffer, sizeof buffer);
  if (count > 0) {
    sink.append(buffer, static_cast<std::size_t>(count));
  } else if (count == 0 || errno != EINTR) {
    close(fd);
    fd = -1;
  }
}

std::vector<std::string> child_environment(const Launch& launch) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string name(text.substr(0, text.find('=')));
    // The server's own variables come only from the test.
    if (name.rfind("VALMORA_", 0) == 0 || name == "HTTPS_PROXY" ||
        launch.environment.count(name) != 0) {
      continue;
    }
    entries.emplace_back(text);
  }
  for (const auto& [name, value] : launch.environment) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

bool set_nonblocking(int fd) { return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0; }

// Starts the built server with the given descriptors as its standard input,
// output and error; gives its pid, or -1 when it could not be started. The
// test ignores SIGPIPE; the server must set that up itself, and the launcher
// gives it the default back.
pid_t start_server(const Launch& launch, int input, int output, int error) {
  std::vector<std::string> argv{VALMORA_RPC_SERVER_EXE};
  argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
  return test_support::start_process({argv, child_environment(launch), {input, output, error}});
}

}  // namespace

Finished run_server(const Launch& launch) {
  Finished finished;
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return finished;
  }
  if (launch.close_stdout) {
    close(out[0]);
    out[0] = -1;
  }
  int stdout_file = -1;
  if (launch.stdout_to_file) {
    char path[] = "/tmp/valmora-stdout-XXXXXX";
    stdout_file = mkostemp(path, O_CLOEXEC);
    if (stdout_file < 0) {
      ADD_FAILURE() << "mkostemp: " << std::strerror(errno);
      return finished;
    }
    unlink(path);
  }
  int streams[3] = {in[0], stdout_file >= 0 ? stdout_file : out[1], err[1]};
  if (launch.closed_stream >= 0 && launch.closed_stream < 3) {
    streams[launch.closed_stream] = test_support::kClosedStream;
  }
  const pid_t pid = start_server(launch, streams[0], streams[1], streams[2]);
  // The read end stays open here too, so that what the server left in the
  // pipe can be counted when it has ended.
  const int input_probe = in[0];
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(input_probe);
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return finished;
  }

  int stdin_fd = in[1];
  EXPECT_TRUE(set_nonblocking(stdin_fd));
  std::size_t sent = 0;
  if (launch.input.empty()) {
    close(stdin_fd);
    stdin_fd = -1;
  }
  int readers[2] = {out[0], err[0]};
  std::string* sinks[2] = {&finished.out, &finished.err};
  // The server has ended once both outputs are closed; input it did not take
  // by then stays unread.
  while (readers[0] >= 0 || readers[1] >= 0) {
    pollfd fds[3] = {{stdin_fd, POLLOUT, 0}, {readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}};
    const int ready = poll(fds, 3, 60'000);
    if (ready == 0) {
      ADD_FAILURE() << "the server neither read, wrote nor ended for a minute";
      kill(pid, SIGKILL);
      break;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      ADD_FAILURE() << "poll: " << std::strerror(errno);
      break;
    }
    if (stdin_fd >= 0 && fds[0].revents != 0) {
      const ssize_t count = write(stdin_fd, launch.input.data() + sent, launch.input.size() - sent);
      if (count > 0) sent += static_cast<std::size_t>(count);
      if (sent == launch.input.size() || (count < 0 && errno != EAGAIN && errno != EINTR)) {
        close(stdin_fd);
        stdin_fd = -1;
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (readers[i] >= 0 && fds[i + 1].revents != 0) read_available(readers[i], *sinks[i]);
    }
  }
  for (int fd : {stdin_fd, readers[0], readers[1]}) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int pending = 0;
  if (ioctl(input_probe, FIONREAD, &pending) != 0) pending = 0;
  close(input_probe);
  finished.unread_input = launch.input.size() - sent + static_cast<std::size_t>(pending);
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (stdout_file >= 0) {
    if (lseek(stdout_file, 0, SEEK_SET) == 0) {
      int reader = stdout_file;
      while (reader >= 0) read_available(reader, finished.out);
    } else {
      close(stdout_file);
    }
  }
  return finished;
}

Launch::Environment direct_environment(const std::string& base_uri) {
  Launch::Environment environment = {{"VALMORA_BASE_URI", base_uri},
                                     {"SSL_CERT_FILE", test_support::test_pki().ca_file},
                                     {"SSL_CERT_DIR", std::nullopt}};
  for (const char* name : {"ALL_PROXY", "all_proxy", "HTTP_PROXY", "http_proxy", "https_proxy",
                           "NO_PROXY", "no_proxy"}) {
    environment[name] = std::nullopt;
  }
  return environment;
}

ServerSession::ServerSession(const Launch::Environment& environment) {
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::generic_category().message(errno);
    return;
  }
  const pid_t pid = start_server(Launch("", environment), in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  stdin_fd_ = in[1];
  stdout_fd_ = out[0];
  stderr_fd_ = err[0];
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::generic_category().message(errno);
    return;
  }
  pid_ = pid;
}

ServerSession::~ServerSession() {
  if (pid_ > 0) (void)finish();
}

std::string ServerSession::ask(const std::string& line) {
  if (!send(line + "\n")) return {};
  return next_answer(line);
}

bool ServerSession::send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count = write(stdin_fd_, bytes.data() + sent, bytes.size() - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ADD_FAILURE() << "the server took no input: " << std::generic_category().message(errno);
      return false;
    }
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

std::string ServerSession::next_answer(const std::string& line) {
  while (pending_out_.find('\n') == std::string::npos) {
    pollfd ready{stdout_fd_, POLLIN, 0};
    const int polled = poll(&ready, 1, 60'000);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      ADD_FAILURE() << "no answer within a minute to " << line;
      return {};
    }
    char buffer[65536];
    const ssize_t count = read(stdout_fd_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ADD_FAILURE() << "the server ended without answering " << line;
      return {};
    }
    pending_out_.append(buffer, static_cast<std::size_t>(count));
  }
  const std::size_t feed = pending_out_.find('\n');
  std::string answer = pending_out_.substr(0, feed);
  pending_out_.erase(0, feed + 1);
  return answer;
}

Finished ServerSession::finish() {
  Finished finished;
  if (pid_ <= 0) return finished;
  close(stdin_fd_);
  stdin_fd_ = -1;
  finished.out = std::move(pending_out_);
  int readers[2] = {stdout_fd_, stderr_fd_};
  std::string* sinks[2] = {&finished.out, &finished.err};
  while (readers[0] >= 0 || readers[1] >= 0) {
    pollfd fds[2] = {{readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}};
    const int polled = poll(fds, 2, 60'000);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      ADD_FAILURE() << "the server did not end within a minute of its input's end";
      kill(pid_, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (readers[i] >= 0 && fds[i].revents != 0) read_available(readers[i], *sinks[i]);
    }
  }
  for (int fd : readers) {
    if (fd >= 0) close(fd);
  }
  stdout_fd_ = stderr_fd_ = -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return finished;
}

}  // namespace valmora::rpc_server::testing
