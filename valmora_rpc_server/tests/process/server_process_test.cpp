// Starts the built server as a child process and checks what a client sees:
// the bytes on standard output, the report on standard error, the exit status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"

extern char** environ;

namespace {

struct Finished {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when the child did not exit normally
};

struct Launch {
  using Environment = std::map<std::string, std::optional<std::string>>;

  explicit Launch(std::string stdin_bytes = "", Environment variables = {},
                  std::vector<std::string> args = {})
      : input(std::move(stdin_bytes)),
        environment(std::move(variables)),
        arguments(std::move(args)) {}

  std::string input;
  // Variables set (value) or removed (nullopt) on top of this process's own.
  Environment environment;
  std::vector<std::string> arguments;
  bool close_stdout = false;
};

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

void set_nonblocking(int fd) { ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0); }

// Runs the server to its end, feeding `input` and collecting both outputs.
// A child that neither reads, writes nor ends for a minute is killed, so a
// hang fails the test instead of stalling the run.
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
  std::vector<std::string> environment = child_environment(launch);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = VALMORA_RPC_SERVER_EXE;
  std::vector<std::string> arguments = launch.arguments;
  std::vector<char*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // The test ignores SIGPIPE; the server must set that up itself.
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return finished;
  }

  int stdin_fd = in[1];
  set_nonblocking(stdin_fd);
  std::size_t sent = 0;
  if (launch.input.empty()) {
    close(stdin_fd);
    stdin_fd = -1;
  }
  int readers[2] = {out[0], err[0]};
  std::string* sinks[2] = {&finished.out, &finished.err};
  while (stdin_fd >= 0 || readers[0] >= 0 || readers[1] >= 0) {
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
      // The server may end before it has read everything (EPIPE).
      if (sent == launch.input.size() || (count < 0 && errno != EAGAIN && errno != EINTR)) {
        close(stdin_fd);
        stdin_fd = -1;
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (readers[i] >= 0 && fds[i + 1].revents != 0) {
        char buffer[65536];
        const ssize_t count = read(readers[i], buffer, sizeof buffer);
        if (count > 0) {
          sinks[i]->append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
          close(readers[i]);
          readers[i] = -1;
        }
      }
    }
  }
  for (int fd : {stdin_fd, readers[0], readers[1]}) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return finished;
}

class ServerProcessTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
};

std::string not_found(std::string_view id) {
  return R"({"jsonrpc":"2.0","id":)" + std::string(id) +
         R"(,"error":{"code":-32601,"message":"Method not found"}})" + "\n";
}

const std::string kParseError =
    std::string(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})") +
    "\n";

struct ProcessCase {
  std::string_view name;
  Launch launch;
  std::string out;
  std::string err;
  int status;
};

TEST_F(ServerProcessTest, AnswersOnStandardOutputAndExitsWithItsStatus) {
  const std::vector<ProcessCase> cases = {
      {"empty input", Launch(), "", "", 0},
      {"blank lines", Launch("\n  \n\t\r\n\xC2\xA0\n\n"), "", "", 0},
      {"requests, a blank line, text and a last line without a line feed",
       Launch("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"no.such.method\"}\r\n\nnot "
              "json\n[\"x\",\"m\"]"),
       not_found("1") + kParseError + not_found("\"x\""), "", 0},
      {"invalid UTF-8 after valid lines",
       Launch("{\"id\":1,\"method\":\"a\"}\n{\"id\":2,\"method\":\"b\"}\n"
              "{\"id\":3,\"method\":\"\xC3\x28\"}\n{\"id\":4,\"method\":\"d\"}\n"),
       not_found("1") + not_found("2"), "Error: stream did not contain valid UTF-8\n", 1},
      {"command-line arguments change nothing", Launch("[7,\"m\"]\n", {}, {"--help", "-v"}),
       not_found("7"), "", 0},
  };
  for (const ProcessCase& c : cases) {
    const Finished finished = run_server(c.launch);
    EXPECT_EQ(finished.out, c.out) << c.name;
    EXPECT_EQ(finished.err, c.err) << c.name;
    EXPECT_EQ(finished.status, c.status) << c.name;
  }
}

TEST_F(ServerProcessTest, ReadsTheConfigurationBeforeAnyInput) {
  const std::string input = "[1,\"m\"]\n";
  const std::vector<ProcessCase> cases = {
      {"bad connect time-out", Launch(input, {{"VALMORA_CONNECT_TIMEOUT_MS", "10s"}}), "",
       "Error: VALMORA_CONNECT_TIMEOUT_MS must be a valid positive integer\n\nCaused by:\n"
       "    invalid digit found in string\n",
       1},
      {"bad log level", Launch(input, {{"VALMORA_LOG_LEVEL", "verbose"}}), "",
       "Error: Unsupported VALMORA_LOG_LEVEL value: verbose\n", 1},
      {"bad base URI", Launch(input, {{"VALMORA_BASE_URI", "no scheme"}}), "",
       "Error: Invalid base URI: no scheme\n", 1},
      {"bad base URI without input", Launch("", {{"VALMORA_BASE_URI", "no scheme"}}), "",
       "Error: Invalid base URI: no scheme\n", 1},
      // A value that is not UTF-8 counts as unset, so the default applies.
      {"time-out not UTF-8", Launch(input, {{"VALMORA_TIMEOUT_MS", "\xFF"}}), not_found("1"), "",
       0},
      {"good settings",
       Launch(input, {{"VALMORA_TIMEOUT_MS", "+500"}, {"VALMORA_LOG_LEVEL", "TRACE"}}),
       not_found("1"), "", 0},
  };
  for (const ProcessCase& c : cases) {
    const Finished finished = run_server(c.launch);
    EXPECT_EQ(finished.out, c.out) << c.name;
    EXPECT_EQ(finished.err, c.err) << c.name;
    EXPECT_EQ(finished.status, c.status) << c.name;
  }
}

TEST_F(ServerProcessTest, ReportsAClosedStandardOutput) {
  Launch launch("[1,\"m\"]\n[2,\"m\"]\n");
  launch.close_stdout = true;
  const Finished finished = run_server(launch);
  EXPECT_EQ(finished.err, "Error: Broken pipe (os error 32)\n");
  EXPECT_EQ(finished.status, 1);
}

TEST_F(ServerProcessTest, AnswersManyLinesSentAtOnceInOrder) {
  Launch launch;
  std::string expected;
  for (int id = 0; id < 2000; ++id) {
    launch.input += "[" + std::to_string(id) + ",\"m\"]\n";
    expected += not_found(std::to_string(id));
  }
  const Finished finished = run_server(launch);
  EXPECT_EQ(finished.out, expected);
  EXPECT_EQ(finished.status, 0);
}

// What the server must answer, computed by the loop over memory with the
// same handler as the program's.
struct MemoryRun {
  std::string out;
  std::string err;
  int status = 0;
};

MemoryRun run_in_memory(const std::string& input) {
  using valmora::Result;
  using valmora::rpc_server::ProcessError;
  using valmora::rpc_server::domain::RpcRequest;
  using valmora::rpc_server::domain::RpcResponse;
  struct Source {
    const std::string* bytes;
    std::size_t position = 0;
    Result<std::size_t, ProcessError> read(std::span<char> buffer) {
      const std::size_t count = std::min(buffer.size(), bytes->size() - position);
      std::memcpy(buffer.data(), bytes->data() + position, count);
      position += count;
      return count;
    }
  };
  struct Sink {
    std::string* written;
    Result<std::size_t, ProcessError> write(std::span<const char> bytes) {
      written->append(bytes.data(), bytes.size());
      return bytes.size();
    }
    Result<void, ProcessError> flush() { return {}; }
  };
  struct Handler {
    RpcResponse handle_request(RpcRequest request) const {
      return RpcResponse::method_not_found(std::move(request.id));
    }
  };
  MemoryRun run;
  auto result =
      valmora::rpc_server::adapters::run_with_io(Handler{}, Source{&input}, Sink{&run.out});
  if (!result) {
    run.err = valmora::rpc_server::render_error_report(result.error());
    run.status = 1;
  }
  return run;
}

// Any bytes end either with every non-blank line answered and status 0, or
// with the answers before a line that is not UTF-8, its report and status 1.
TEST_F(ServerProcessTest, AnswersArbitraryBytesLikeTheLoopOverMemory) {
  const std::vector<std::string> pieces = {"[1,\"m\"]",
                                           "{\"id\":",
                                           "{\"method\":\"m\",\"id\":{\"b\":1,\"a\":2}}",
                                           "\"id\"",
                                           "\"method\"",
                                           "\"m\"",
                                           ":",
                                           ",",
                                           "[",
                                           "]",
                                           "{",
                                           "}",
                                           "\"",
                                           "\\",
                                           "null",
                                           "1.50",
                                           "-9223372036854775808",
                                           " ",
                                           "\t",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "\n\n",
                                           "\n",
                                           "\xC2\xA0",
                                           "\xE2\x80\xA8",
                                           "\xC3\xA9",
                                           std::string(1, '\0'),
                                           std::string(100'000, '['),
                                           std::string(3000, ']'),
                                           "{\"x\":" + std::string(5000, '{'),
                                           "\"params\":"};
  const std::vector<std::string> not_utf8 = {"\xFF", "\xC3", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
  std::mt19937 random(20241215);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 80);
  for (int round = 0; round < 40; ++round) {
    std::string input;
    for (int n = length(random); n > 0; --n) {
      input += pieces[pick(random)];
    }
    // One round in four carries a byte sequence that is not UTF-8 near its end.
    if (round % 4 == 3) {
      input.insert(input.size() - input.size() / 8, not_utf8[random() % not_utf8.size()]);
    }
    const MemoryRun expected = run_in_memory(input);
    const Finished finished = run_server(Launch(input));
    EXPECT_EQ(finished.out, expected.out) << "round " << round;
    EXPECT_EQ(finished.err, expected.err) << "round " << round;
    EXPECT_EQ(finished.status, expected.status) << "round " << round;
    EXPECT_TRUE(expected.err.empty() ||
                expected.err == "Error: stream did not contain valid UTF-8\n")
        << "round " << round;
  }
}

TEST_F(ServerProcessTest, AnswersAHundredMegabyteLine) {
  std::string input = R"({"id":"big","method":"m","x":")";
  input.append(100'000'000, 'a');
  input += "\"}\n";
  const Finished finished = run_server(Launch(std::move(input)));
  EXPECT_EQ(finished.out, not_found("\"big\""));
  EXPECT_EQ(finished.status, 0);
}

}  // namespace
