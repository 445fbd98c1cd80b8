// The MCP loop with the application wired to a remote that holds its
// answers: a cancelled call's GET ends on the wire (the remote sees its
// connection closed, over HTTP/1.1 and HTTP/2), and a call with a progress
// token hears of its GET while the remote holds the head or sends the body
// slowly, progress strictly increasing and nothing after the result.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "pki/test_pki.hpp"
#include "servers/holding_server.hpp"
#include "valmora/base/environment.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/stdio_mcp_server.hpp"
#include "valmora/rpc_server/adapters/wired_application.hpp"

namespace valmora::mcp_server {
namespace {

using std::chrono::milliseconds;
using test_support::Hold;
using test_support::HoldingProtocol;
using test_support::HoldingServer;

// Far longer than anything here takes: it only ends a wait that would hang.
constexpr milliseconds kPatience{60'000};

constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":"init","method":"initialize",)"
    R"("params":{"protocolVersion":"2025-11-25","capabilities":{}}})";

std::string tool_call(const std::string& id, const std::string& tool,
                      const std::string& progress_token = {}) {
  std::string line = R"({"jsonrpc":"2.0","id":)" + id +
                     R"(,"method":"tools/call","params":{"name":")" + tool + '"';
  if (!progress_token.empty()) line += R"(,"_meta":{"progressToken":)" + progress_token + "}";
  return line + "}}";
}

std::string cancellation(const std::string& id) {
  return R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":)" + id +
         "}}";
}

std::string ping(const std::string& id) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})";
}

// The MCP loop on two pipes, in a thread of the test, serving the
// application as the program wires it for `base_uri`: the test writes
// lines in and reads what the loop writes.
class LoopOnPipes {
 public:
  LoopOnPipes(const std::string& base_uri, std::size_t running_calls, milliseconds heartbeat) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipes";
      return;
    }
    input_ = in[1];
    output_ = out[0];
    Environment environment({{"VALMORA_BASE_URI", base_uri},
                             {"SSL_CERT_FILE", test_support::test_pki().ca_file},
                             {"VALMORA_MAX_CONCURRENT_REQUESTS", std::to_string(running_calls)}});
    loop_ = std::thread([this, environment = std::move(environment), heartbeat, in_read = in[0],
                         out_write = out[1]] {
      const auto run = rpc_server::adapters::serve_from_environment(
          environment, [&](auto application, std::size_t max_running_calls) {
            return run_mcp_with_io(application, rpc_server::adapters::FdSource(in_read),
                                   rpc_server::adapters::FdSink(out_write), max_running_calls,
                                   kDefaultMaxResultChars, heartbeat);
          });
      succeeded_ = static_cast<bool>(run);
      ::close(in_read);
      ::close(out_write);  // the test reads the end
    });
  }

  ~LoopOnPipes() {
    close_input();
    if (loop_.joinable()) loop_.join();
    if (output_ >= 0) ::close(output_);
  }
  LoopOnPipes(const LoopOnPipes&) = delete;
  LoopOnPipes& operator=(const LoopOnPipes&) = delete;

  void send(const std::string& line) const {
    const std::string bytes = line + "\n";
    ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The next line the loop wrote, read as JSON; nothing at the end of its
  // output, or with a failure when no line came within kPatience.
  std::optional<json::JsonObject> next() {
    while (pending_.find('\n') == std::string::npos) {
      pollfd readable{output_, POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(kPatience.count())) <= 0) {
        ADD_FAILURE() << "no line within " << kPatience.count() << " ms";
        return std::nullopt;
      }
      char buffer[4096];
      const ssize_t got = ::read(output_, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t end = pending_.find('\n');
    auto parsed = json::parse_json(std::string_view(pending_).substr(0, end));
    pending_.erase(0, end + 1);
    if (!parsed || !parsed.value().is_object()) {
      ADD_FAILURE() << "a line that is no JSON object";
      return std::nullopt;
    }
    return std::move(parsed.value().as_object());
  }

  // Closes the input and waits for the loop to end: the lines it wrote
  // still, and whether it ended with success.
  std::vector<json::JsonObject> finish() {
    close_input();
    std::vector<json::JsonObject> rest;
    while (std::optional<json::JsonObject> line = next()) rest.push_back(std::move(*line));
    if (loop_.joinable()) loop_.join();
    EXPECT_TRUE(succeeded_);
    return rest;
  }

 private:
  void close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  int input_ = -1;
  int output_ = -1;
  std::string pending_;
  bool succeeded_ = false;
  std::thread loop_;
};

bool is_notification(const json::JsonObject& line) { return line.find("id") == nullptr; }

bool has_id(const json::JsonObject& line, const json::JsonValue& id) {
  const json::JsonValue* found = line.find("id");
  return found != nullptr && *found == id;
}

const json::JsonObject& params_of(const json::JsonObject& notification) {
  return notification.find("params")->as_object();
}

double progress_of(const json::JsonObject& notification) {
  const json::JsonValue& progress = *params_of(notification).find("progress");
  return progress.is_double() ? progress.as_double() : static_cast<double>(progress.as_unsigned());
}

class SlowCallsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { (void)std::signal(SIGPIPE, SIG_IGN); }
  void SetUp() override { ASSERT_TRUE(test_support::test_pki().ok); }
};

struct Remote {
  const char* name;
  HoldingProtocol protocol;
};

void PrintTo(const Remote& remote, std::ostream* out) { *out << remote.name; }

class CancelledCallTest : public SlowCallsTest, public ::testing::WithParamInterface<Remote> {};

TEST_P(CancelledCallTest, StopsItsGetOnTheWireAndGetsNoAnswer) {
  HoldingServer remote(GetParam().protocol);
  ASSERT_TRUE(remote.ok());
  remote.answer_at("/api/version", R"({"version":"2.7.1"})", Hold::until_let_go());
  remote.answer_at("/api/vendor-branch", "[]", Hold::none());
  LoopOnPipes loop(remote.base_uri(), 1, kProgressHeartbeat);
  loop.send(kInitialize);
  ASSERT_TRUE(loop.next());

  loop.send(tool_call(R"("slow")", "version_get"));
  ASSERT_TRUE(remote.wait_for_held(1, kPatience));
  loop.send(cancellation(R"("slow")"));
  // The remote saw the GET go before it answered.
  EXPECT_TRUE(remote.wait_for_abandoned(1, kPatience));
  // The one place for a call is free again, and the cancelled call is not
  // answered.
  loop.send(tool_call(R"("next")", "vendor_get"));
  const std::optional<json::JsonObject> next = loop.next();
  ASSERT_TRUE(next);
  EXPECT_TRUE(has_id(*next, json::JsonValue("next")));
  EXPECT_EQ(loop.finish().size(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Remotes, CancelledCallTest,
                         ::testing::Values(Remote{"PlainHttp1", HoldingProtocol::Http1},
                                           Remote{"HttpsHttp2", HoldingProtocol::Https2}),
                         [](const ::testing::TestParamInfo<Remote>& remote) {
                           return remote.param.name;
                         });

// Checks each notification as it comes: about the call with `token`, its
// progress above the last, its total `total` where it has one.
struct NotificationCheck {
  json::JsonValue token;
  std::optional<double> total;
  double last = -1;
  std::size_t seen = 0;

  void operator()(const json::JsonObject& notification) {
    EXPECT_TRUE(*notification.find("method") == json::JsonValue("notifications/progress"));
    EXPECT_TRUE(*params_of(notification).find("progressToken") == token);
    const double progress = progress_of(notification);
    EXPECT_GT(progress, last);
    if (const json::JsonValue* sent_total = params_of(notification).find("total")) {
      EXPECT_TRUE(total.has_value());
      if (total) {
        EXPECT_EQ(static_cast<double>(sent_total->as_unsigned()), *total);
      }
    }
    last = progress;
    ++seen;
  }
};

// Two calls wait on a remote that holds their heads: the one that named a
// token hears heartbeats, the other nothing, and nothing follows either
// result.
TEST_F(SlowCallsTest, ACallThatNamedATokenHearsHeartbeatsWhileTheHeadIsHeld) {
  HoldingServer remote(HoldingProtocol::Http1);
  ASSERT_TRUE(remote.ok());
  remote.answer_at("/api/version", R"({"version":"2.7.1"})", Hold::until_let_go());
  LoopOnPipes loop(remote.base_uri(), 2, milliseconds(20));
  loop.send(kInitialize);
  ASSERT_TRUE(loop.next());
  loop.send(tool_call("1", "version_get", R"("watched")"));
  loop.send(tool_call("2", "version_get"));

  NotificationCheck check{json::JsonValue("watched"), std::nullopt};
  // The first when the request is sent, then heartbeats below one byte.
  while (check.seen < 4) {
    const std::optional<json::JsonObject> line = loop.next();
    ASSERT_TRUE(line);
    ASSERT_TRUE(is_notification(*line));
    check(*line);
    EXPECT_LT(check.last, 1.0);
  }
  EXPECT_EQ(remote.most_held_at_once(), 2U);
  remote.let_go();
  std::size_t results = 0;
  while (results < 2) {
    const std::optional<json::JsonObject> line = loop.next();
    ASSERT_TRUE(line);
    if (is_notification(*line)) {
      check(*line);
      continue;
    }
    EXPECT_TRUE(line->find("result") != nullptr);
    // Until the watched call's result, a notification may come; not after.
    if (has_id(*line, json::JsonValue(std::uint64_t{1}))) check.token = json::JsonValue();
    ++results;
  }
  loop.send(ping(R"("after")"));
  const std::optional<json::JsonObject> pong = loop.next();
  ASSERT_TRUE(pong);
  EXPECT_TRUE(has_id(*pong, json::JsonValue("after")));
  EXPECT_EQ(loop.finish().size(), 0U);
}

// The remote sends the head and a quarter of the body, then each further
// quarter only once the test has heard of the one before: each count is
// told, with the body's length as total.
TEST_F(SlowCallsTest, ACallThatNamedATokenHearsOfEachPieceOfASlowBody) {
  constexpr std::size_t kPieces = 4;
  const std::string body = R"({"version":"2.7.1")" + std::string(4000, ' ') + "}";
  HoldingServer remote(HoldingProtocol::Http1);
  ASSERT_TRUE(remote.ok());
  remote.answer_at("/api/version", body, Hold::in_pieces(kPieces));
  LoopOnPipes loop(remote.base_uri(), 1, kProgressHeartbeat);
  loop.send(kInitialize);
  ASSERT_TRUE(loop.next());
  loop.send(tool_call("7", "version_get", "7"));

  NotificationCheck check{json::JsonValue(std::uint64_t{7}), static_cast<double>(body.size())};
  const std::size_t piece = body.size() / kPieces;
  std::vector<double> piece_counts;
  std::optional<json::JsonObject> result;
  while (!result) {
    std::optional<json::JsonObject> line = loop.next();
    ASSERT_TRUE(line);
    if (!is_notification(*line)) {
      result = std::move(line);
      break;
    }
    check(*line);
    // The bytes of each piece but the last are told before the next goes.
    if (piece_counts.size() < kPieces - 1 &&
        check.last >= static_cast<double>(piece * (piece_counts.size() + 1))) {
      piece_counts.push_back(check.last);
      remote.let_go();
    }
  }
  EXPECT_EQ(piece_counts,
            (std::vector<double>{static_cast<double>(piece), static_cast<double>(2 * piece),
                                 static_cast<double>(3 * piece)}));
  EXPECT_TRUE(has_id(*result, json::JsonValue(std::uint64_t{7})));
  const json::JsonValue* structured = result->find("result")->as_object().find("structuredContent");
  ASSERT_NE(structured, nullptr);
  EXPECT_EQ(json::to_json(*structured), R"({"version":"2.7.1"})");
  loop.send(ping(R"("after")"));
  const std::optional<json::JsonObject> pong = loop.next();
  ASSERT_TRUE(pong);
  EXPECT_TRUE(has_id(*pong, json::JsonValue("after")));
  EXPECT_EQ(loop.finish().size(), 0U);
}

}  // namespace
}  // namespace valmora::mcp_server
