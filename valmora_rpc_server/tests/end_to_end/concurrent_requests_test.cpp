// The built server with VALMORA_MAX_CONCURRENT_REQUESTS above one, against
// stand-ins of the remote API that answer late: the answers keep the input's
// order and each one's own outcome, and the remote never sees more requests
// at once than the setting allows.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "environment/temp_dir.hpp"
#include "pki/test_pki.hpp"
#include "processes/child_process.hpp"
#include "rpc_lines.hpp"
#include "server_process.hpp"
#include "servers/loopback_server.hpp"
#include "servers/stub_http_server.hpp"

namespace valmora::rpc_server::testing {
namespace {

using std::chrono::milliseconds;
using test_support::StubAnswer;
using test_support::StubHttpServer;
using test_support::test_pki;

// The body and the result have the same text here because the body holds nothing but the version.
// They stay separate because one is what the remote sends and the other is what the client must
// see.
constexpr const char* kVersionBody = R"({"version":"2.7.1"})";
constexpr const char* kVersionResult = R"({"version":"2.7.1"})";
// This is what the server makes of the empty array "[]" that the vendor endpoint answers in these
// tests.
constexpr const char* kVendorResult = R"({"vendors":[]})";

// The setting travels as text, just as the server finds it in its environment. It is written last,
// so it replaces any value direct_environment may have put there.
Launch::Environment environment_with(const StubHttpServer& server, const std::string& at_once) {
  Launch::Environment environment = direct_environment(server.base_uri());
  environment["VALMORA_MAX_CONCURRENT_REQUESTS"] = at_once;
  return environment;
}

class ConcurrentRequestsTest : public ::testing::Test {
 protected:
  // A write to a pipe whose reader has gone raises SIGPIPE, which by default ends the process.
  // Ignored, it turns into a failed write, so a server that exits early cannot take the test
  // program down with it.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
  void SetUp() override {
    ASSERT_TRUE(test_pki().ok);
    ASSERT_TRUE(server_.ok());
  }

  // GoogleTest builds a new fixture for each test, so answers set here do not carry over from one
  // test to the next.
  StubHttpServer server_;
};

// The version answers late and the branches at once: the version's answer
// still goes first. Lines without remote work keep their places.
TEST_F(ConcurrentRequestsTest, AnswersInInputOrderWhateverFinishesFirst) {
  // With eight at once, request 2 can finish about 400 ms before request 1. Output in order of
  // completion would then put 2 first and fail the comparison.
  server_.answer_at("/api/version", StubAnswer(200, kVersionBody).after(milliseconds(400)));
  server_.answer_at("/api/vendor-branch", {200, "[]"});
  // Nine lines give seven answers: the empty line and the one of blanks get none. The line that is
  // not JSON has no id to quote, so its error carries null.
  const std::string input = lines({
      request("1", "version.get"),
      "",
      "{not json",
      request("2", "vendor.get"),
      " \t",
      request("3", "no.such.method"),
      request("4", "product-prices.current-day.get", R"({"branchIds":[]})"),
      request("5", "version.get"),
      request("6", "vendor.get"),
  });
  const std::string expected = lines({
      result("1", kVersionResult),
      error("null", -32700, "Parse error"),
      result("2", kVendorResult),
      error("3", -32601, "Method not found"),
      error("4", -32602, "branchIds must contain at least one branch id"),
      result("5", kVersionResult),
      result("6", kVendorResult),
  });
  // One at a time is the plain sequential run. Eight is more than the four requests that need the
  // remote, so the limit holds none of them back. Both must print the same bytes.
  for (const char* at_once : {"1", "8"}) {
    SCOPED_TRACE(at_once);
    const Finished finished = run_server(Launch(input, environment_with(server_, at_once)));
    EXPECT_EQ(finished.out, expected);
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.status, 0);
  }
}

// A request that fails, late or at once, fails alone: the requests around it
// get their own answers.
TEST_F(ConcurrentRequestsTest, AFailureStaysWithItsOwnRequest) {
  struct Case {
    const char* name;
    StubAnswer version_answer;
    std::string message;
  };
  const std::string url = server_.url("/api/version");
  // The vendor answers after 100 ms, so the failures fall on both sides of it: the 503 comes
  // before, the 404 after 200 ms. The third answer would be a good one, but comes after the client
  // has given up.
  const std::vector<Case> cases = {
      {"404", StubAnswer(404, "{}").after(milliseconds(200)), "Version not found"},
      {"503", StubAnswer(503, "busy", "text/plain"),
       "Version source is unavailable: HTTP status server error (503 Service Unavailable) for "
       "url (" +
           url + ")"},
      {"time-out", StubAnswer(200, kVersionBody).after(milliseconds(1500)),
       "Version source is unavailable: error sending request for url (" + url + ")"},
  };
  server_.answer_at("/api/vendor-branch", StubAnswer(200, "[]").after(milliseconds(100)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer_at("/api/version", c.version_answer);
    Launch::Environment environment = environment_with(server_, "4");
    // The time-out has to lie between the delays: above the 200 ms of the late 404, which must
    // still count as a 404, and below the 1500 ms of the last case.
    environment["VALMORA_TIMEOUT_MS"] = "700";
    // Good and failing requests alternate and the limit equals their number, so each failure can
    // be in flight beside a success.
    const Finished finished =
        run_server(Launch(lines({request("1", "vendor.get"), request("2", "version.get"),
                                 request("3", "vendor.get"), request("4", "version.get")}),
                          environment));
    EXPECT_EQ(finished.out, lines({result("1", kVendorResult), error("2", -32000, c.message),
                                   result("3", kVendorResult), error("4", -32000, c.message)}));
    EXPECT_EQ(finished.status, 0);
  }
}

// The remote sees at most the setting's count of requests at once, and
// exactly one at a time by default.
TEST_F(ConcurrentRequestsTest, KeepsAtMostTheSettingsCountAtTheRemote) {
  std::vector<std::string> input;
  std::vector<std::string> expected;
  for (int i = 0; i < 9; ++i) {
    input.push_back(request(std::to_string(i), "version.get"));
    expected.push_back(result(std::to_string(i), kVersionResult));
  }
  // The number is the exact peak expected, not just an upper bound: a server that ran one request
  // at a time would fail the case of 3.
  struct Case {
    std::optional<std::string> setting;
    std::size_t most;
  };
  for (const Case& c : {Case{std::nullopt, 1}, Case{"1", 1}, Case{"3", 3}}) {
    SCOPED_TRACE(c.setting.value_or("unset"));
    StubHttpServer server;
    ASSERT_TRUE(server.ok());
    // The delay keeps requests open long enough to overlap. Nine requests take about 9 x 150 ms
    // one at a time, and about 3 x 150 ms with three at once.
    server.answer_at("/api/version", StubAnswer(200, kVersionBody).after(milliseconds(150)));
    Launch::Environment environment = direct_environment(server.base_uri());
    environment["VALMORA_MAX_CONCURRENT_REQUESTS"] = c.setting;
    const Finished finished = run_server(Launch(lines(input), environment));
    EXPECT_EQ(finished.out, lines(expected));
    EXPECT_EQ(server.most_at_once(), c.most);
    EXPECT_EQ(server.targets().size(), input.size());
  }
}

// The input ends, or turns out not to be UTF-8, while requests are in
// flight: those read before are answered first; a bad line then ends the
// server with its report, and nothing after it is read.
TEST_F(ConcurrentRequestsTest, AnswersWhatWasReadBeforeTheInputEnds) {
  // The delay keeps the first two requests unanswered while the server reads on to the end of the
  // input or to the bad line.
  server_.answer_at("/api/version", StubAnswer(200, kVersionBody).after(milliseconds(300)));
  const std::string two = lines({request("1", "version.get"), request("2", "version.get")});
  const std::string answered = lines({result("1", kVersionResult), result("2", kVersionResult)});
  struct Case {
    const char* name;
    std::string input;
    std::string out;
    std::string err;
    int status;
  };
  // A last line without a line feed is still served. The byte 0xFF occurs in no UTF-8 text, and
  // its line gets no answer at all, unlike a line that is merely not JSON, which gets a parse
  // error.
  const std::vector<Case> cases = {
      {"end of input", two, answered, "", 0},
      {"no final line feed", two + request("3", "version.get"),
       answered + lines({result("3", kVersionResult)}), "", 0},
      {"bytes that are not UTF-8", two + "[3,\"version.get\xff\"]\n" + request("4", "version.get"),
       answered, "Error: stream did not contain valid UTF-8\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished finished = run_server(Launch(c.input, environment_with(server_, "4")));
    EXPECT_EQ(finished.out, c.out);
    EXPECT_EQ(finished.err, c.err);
    EXPECT_EQ(finished.status, c.status);
  }
}

// Half a line waits for its end without holding back the answers to the
// lines before it.
TEST_F(ConcurrentRequestsTest, AnswersWhileTheNextLineIsOnlyHalfWritten) {
  server_.answer_at("/api/version", StubAnswer(200, kVersionBody).after(milliseconds(100)));
  ServerSession session(environment_with(server_, "4"));
  ASSERT_TRUE(session.ok());
  const std::string second = request("2", "version.get");
  // This sends the whole first line and ten characters of the second, without a line feed. A
  // server that waited for the second line before writing would leave the next step without its
  // answer.
  ASSERT_TRUE(session.send(request("1", "version.get") + "\n" + second.substr(0, 10)));
  EXPECT_EQ(session.next_answer("the first line"), result("1", kVersionResult));
  ASSERT_TRUE(session.send(second.substr(10) + "\n"));
  EXPECT_EQ(session.next_answer(second), result("2", kVersionResult));
  const Finished finished = session.finish();
  // Both answers were taken above, so anything left here would be a surplus line.
  EXPECT_EQ(finished.out, "");
  EXPECT_EQ(finished.status, 0);
}

TEST_F(ConcurrentRequestsTest, ReportsAClosedStandardOutputOnceWithRequestsInFlight) {
  server_.answer_at("/api/version", StubAnswer(200, kVersionBody).after(milliseconds(200)));
  Launch launch(lines({request("1", "version.get"), request("2", "version.get"),
                       request("3", "version.get")}),
                environment_with(server_, "3"));
  launch.close_stdout = true;
  const Finished finished = run_server(launch);
  // Error 32 is EPIPE on Linux. Three answers were due, yet the exact match allows one report, and
  // status 1 shows an orderly exit instead of death by SIGPIPE.
  EXPECT_EQ(finished.err, "Error: Broken pipe (os error 32)\n");
  EXPECT_EQ(finished.status, 1);
}

// nghttpd speaks HTTP/2 only; its log numbers each connection it accepts.
// Requests that start together become streams of one connection.
TEST_F(ConcurrentRequestsTest, SharesOneHttp2ConnectionBetweenRequests) {
  using test_support::ChildProcess;
  // Declared before the child process and so destroyed after it: the served files and the log
  // outlive nghttpd.
  test_support::TempDir directory;
  std::filesystem::create_directories(directory.path() / "api");
  // The temporary stream closes at the end of the statement, so the file is complete before
  // nghttpd starts to serve it as /api/version.
  std::ofstream(directory.file("api/version")) << kVersionBody;
  const std::string log = directory.file("nghttpd.log");
  const std::uint16_t port = test_support::free_port();
  ChildProcess nghttpd(
      {"nghttpd", "--verbose", "--address=127.0.0.1", "--htdocs=" + directory.path().string(),
       std::to_string(port), test_pki().server_key, test_pki().server_cert},
      log);
  ASSERT_TRUE(test_support::wait_for_port(port));

  std::vector<std::string> input;
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) {
    input.push_back(request(std::to_string(i), "version.get"));
    expected.push_back(result(std::to_string(i), kVersionResult));
  }
  Launch::Environment environment =
      direct_environment("https://127.0.0.1:" + std::to_string(port) + "/");
  environment["VALMORA_MAX_CONCURRENT_REQUESTS"] = "6";
  const Finished finished = run_server(Launch(lines(input), environment));
  // nghttpd is stopped before its log is read, so that no further lines are being added to it.
  nghttpd.stop();
  EXPECT_EQ(finished.out, lines(expected));
  EXPECT_EQ(finished.status, 0);

  std::ifstream file(log);
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  std::set<std::string> connections;
  std::set<std::string> streams;
  // For a log line with "[id=1]" and "recv HEADERS frame <..., stream_id=13>" the groups are 1 and
  // 13. The match cannot cross a line end, and a connection that carries no request does not
  // count.
  const std::regex received(R"(\[id=(\d+)\][^\n]*recv HEADERS frame <[^>]*stream_id=(\d+)>)");
  for (auto it = std::sregex_iterator(all.begin(), all.end(), received);
       it != std::sregex_iterator(); ++it) {
    connections.insert((*it)[1]);
    streams.insert((*it)[2]);
  }
  EXPECT_EQ(connections.size(), 1u) << all.substr(0, 2000);
  // Stream ids are unique only within one connection, so this count stands for six separate
  // requests only together with the check above it.
  EXPECT_EQ(streams.size(), input.size());
}

}  // namespace
}  // namespace valmora::rpc_server::testing
