// Starts the built server as a child process and checks what a client sees:
// the bytes on standard output, the report on standard error, the exit status.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "server_process.hpp"
#include "valmora/base/concat.hpp"
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"

namespace {

using valmora::concat;
using valmora::rpc_server::testing::Finished;
using valmora::rpc_server::testing::Launch;
using valmora::rpc_server::testing::run_server;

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

// Runs the server once a case and checks all it printed and its status.
void expect_runs(const std::vector<ProcessCase>& cases) {
  for (const ProcessCase& c : cases) {
    const Finished finished = run_server(c.launch);
    EXPECT_EQ(finished.out, c.out) << c.name;
    EXPECT_EQ(finished.err, c.err) << c.name;
    EXPECT_EQ(finished.status, c.status) << c.name;
  }
}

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
      // Only the exact --help, --version and --check are answered (see
      // AnswersHelpAndVersionAlone): short forms, abbreviations, other
      // spellings and anything after "--" change nothing.
      {"command-line arguments change nothing",
       Launch("[7,\"m\"]\n", {},
              {"-h", "-v", "-V", "--hel", "--vers", "--help=1", "--HELP", "help", "-help",
               "--checks", "-check", "--check=1", "--", "--help", "--version", "--check"}),
       not_found("7"), "", 0},
  };
  expect_runs(cases);
}

// --help and --version print their text and exit with status 0 before the
// configuration or any input is read, so they work where a setting is broken.
TEST_F(ServerProcessTest, AnswersHelpAndVersionAlone) {
  const std::string help_start = "Usage: valmora_rpc_server [--help | --version | --check]\n";
  const std::string help_end = "\nFull documentation: man valmora_rpc_server\n";
  const std::string version_start =
      concat({"valmora_rpc_server (valmora) ", VALMORA_PROJECT_VERSION, "\n"});
  struct InfoCase {
    std::vector<std::string> arguments;
    std::string start;
  };
  const std::vector<InfoCase> cases = {
      {{"--help"}, help_start},
      {{"--version"}, version_start},
      {{"ignored", "-h", "--help", "--version"}, help_start},
      {{"--version", "--help"}, version_start},
  };
  const std::string input = "[1,\"m\"]\n";
  for (const InfoCase& c : cases) {
    const std::string name = concat({"arguments starting with ", c.arguments.front()});
    const Finished finished = run_server(Launch(
        input, {{"VALMORA_BASE_URI", "no scheme"}, {"VALMORA_LOG_LEVEL", "loud"}}, c.arguments));
    EXPECT_TRUE(finished.out.starts_with(c.start)) << name << ":\n" << finished.out;
    EXPECT_EQ(finished.err, "") << name;
    EXPECT_EQ(finished.status, 0) << name;
    EXPECT_EQ(finished.unread_input, input.size()) << name;
  }
}

// The help names every setting with its default, one line each, within 80
// columns.
TEST_F(ServerProcessTest, HelpListsEverySettingOnALineOfItsOwn) {
  const Finished finished = run_server(Launch("", {}, {"--help"}));
  ASSERT_EQ(finished.status, 0);
  EXPECT_TRUE(finished.out.ends_with("\nFull documentation: man valmora_rpc_server\n"));
  const std::vector<std::string_view> settings = {
      "  VALMORA_BASE_URI  ",
      "  VALMORA_TIMEOUT_MS  ",
      "  VALMORA_CONNECT_TIMEOUT_MS  ",
      "  VALMORA_MAX_BODY_BYTES  ",
      "  VALMORA_MAX_CONCURRENT_REQUESTS  ",
      "  VALMORA_LOG_LEVEL  ",
      "  HTTPS_PROXY  ",
      "  SSL_CERT_FILE, SSL_CERT_DIR  ",
      "  VALMORA_VERSION_PATH  ",
      "  VALMORA_VENDOR_PATH  ",
      "  VALMORA_PRODUCT_PRICES_CURRENT_DAY_PATH  ",
  };
  for (const std::string_view setting : settings) {
    EXPECT_NE(finished.out.find(setting), std::string::npos) << setting;
  }
  std::size_t line_start = 0;
  while (line_start < finished.out.size()) {
    const std::size_t line_end = finished.out.find('\n', line_start);
    ASSERT_NE(line_end, std::string::npos);
    EXPECT_LE(line_end - line_start, 80U) << finished.out.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
  }
}

TEST_F(ServerProcessTest, ReadsTheConfigurationBeforeAnyInput) {
  const std::string input = "[1,\"m\"]\n";
  const std::vector<ProcessCase> cases = {
      {"bad connect time-out", Launch(input, {{"VALMORA_CONNECT_TIMEOUT_MS", "10s"}}), "",
       "Error: VALMORA_CONNECT_TIMEOUT_MS must be a valid positive integer\n\nCaused by:\n"
       "    invalid digit found in string\n",
       1},
      {"bad body limit", Launch(input, {{"VALMORA_MAX_BODY_BYTES", "1GiB"}}), "",
       "Error: VALMORA_MAX_BODY_BYTES must be a valid positive integer\n\nCaused by:\n"
       "    invalid digit found in string\n",
       1},
      // The body limit is read last: an earlier bad variable is reported instead.
      {"bad base URI and body limit",
       Launch(input, {{"VALMORA_BASE_URI", "no scheme"}, {"VALMORA_MAX_BODY_BYTES", "x"}}), "",
       "Error: Invalid base URI: no scheme\n", 1},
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
  expect_runs(cases);
}

// Operators' logs keep whatever the server prints on standard error, so a
// password in a configured URL never shows there, even when the URL cannot be
// parsed because of what the password holds.
TEST_F(ServerProcessTest, ShowsNoPasswordInAStartUpError) {
  struct SecretCase {
    std::string variable;
    std::string value;
    std::string err;
  };
  const std::vector<SecretCase> cases = {
      {"VALMORA_BASE_URI", "http://user:pa#ss@127.0.0.1:1/",
       "Error: Invalid base URI: http://user:***@127.0.0.1:1/\n"},
      {"VALMORA_BASE_URI", "http://user:ab/cd:ef@127.0.0.1:1/",
       "Error: Invalid base URI: http://user:***@127.0.0.1:1/\n"},
      {"VALMORA_BASE_URI", "https://u:p?a\\ss@@h:99999/x",
       "Error: Invalid base URI: https://u:***@h:99999/x\n"},
      {"HTTPS_PROXY", "user:pa/ss@127.0.0.1:3128",
       "Error: Invalid proxy: user:***@127.0.0.1:3128\n"},
      {"HTTPS_PROXY", "http://user:pa#ss@127.0.0.1:99999",
       "Error: Invalid proxy: http://user:***@127.0.0.1:99999\n"},
  };
  for (const SecretCase& c : cases) {
    const Finished finished = run_server(Launch("[1,\"m\"]\n", {{c.variable, c.value}}));
    EXPECT_EQ(finished.err, c.err) << c.value;
    EXPECT_EQ(finished.out, "") << c.value;
    EXPECT_EQ(finished.status, 1) << c.value;
  }
}

TEST_F(ServerProcessTest, ReportsAClosedStandardOutput) {
  Launch launch("[1,\"m\"]\n[2,\"m\"]\n");
  launch.close_stdout = true;
  const Finished finished = run_server(launch);
  EXPECT_EQ(finished.err, "Error: Broken pipe (os error 32)\n");
  EXPECT_EQ(finished.status, 1);
}

// A standard stream that the server starts without stays unused: the files
// and sockets it opens later take other numbers, so a closed input fails the
// first read, a closed output the first answer, each with one report on
// standard error, and a closed standard error changes no answer. The same
// with one request worked on at a time and with several.
TEST_F(ServerProcessTest, ReportsAStandardStreamItWasStartedWithout) {
  struct ClosedCase {
    std::string_view name;
    int closed_stream;
    std::string out;
    std::string err;
    int status;
  };
  const std::string bad_descriptor = "Error: Bad file descriptor (os error 9)\n";
  const std::vector<ClosedCase> cases = {
      {"standard input", 0, "", bad_descriptor, 1},
      {"standard output", 1, "", bad_descriptor, 1},
      {"standard error", 2, not_found("1"), "", 0},
  };
  const std::vector<Launch::Environment> settings = {{},
                                                     {{"VALMORA_MAX_CONCURRENT_REQUESTS", "4"}}};
  for (const Launch::Environment& environment : settings) {
    for (const ClosedCase& c : cases) {
      const std::string name =
          concat({"closed ", c.name, environment.empty() ? "" : ", four requests at once"});
      // A closed input has nothing to take a request from.
      Launch launch(c.closed_stream == 0 ? "" : "[1,\"m\"]\n", environment);
      launch.closed_stream = c.closed_stream;
      const Finished finished = run_server(launch);
      EXPECT_EQ(finished.out, c.out) << name;
      EXPECT_EQ(finished.err, c.err) << name;
      EXPECT_EQ(finished.status, c.status) << name;
    }
  }
}

// The output is a pipe, whose buffer the server enlarges, or a regular file,
// which it must leave as it is.
TEST_F(ServerProcessTest, AnswersManyLinesSentAtOnceInOrder) {
  for (const bool to_file : {false, true}) {
    Launch launch;
    launch.stdout_to_file = to_file;
    std::string expected;
    for (int id = 0; id < 2000; ++id) {
      launch.input += concat({"[", std::to_string(id), ",\"m\"]\n"});
      expected += not_found(std::to_string(id));
    }
    const Finished finished = run_server(launch);
    EXPECT_EQ(finished.out, expected) << (to_file ? "into a file" : "into a pipe");
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.status, 0);
  }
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
