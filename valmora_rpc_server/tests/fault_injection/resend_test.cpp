// A GET that a kept-alive connection lost before any answer came is sent
// once more on a new connection; every other failure is one error, the GET
// asked exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/with_url.hpp"
#include "fault_test.hpp"
#include "server_process.hpp"
#include "servers/fault_server.hpp"

namespace valmora::rpc_server::testing {
namespace {

// The connection ends once the GET has been read, with no byte of an answer.
Reply reset_unanswered() {
  return [](FaultConnection& connection) {
    connection.reset();
    return false;
  };
}
Reply close_unanswered() {
  return [](FaultConnection&) { return false; };
}

class ResendTest : public FaultTest {};

// libcurl sends such a GET again by itself, but only five times in the life
// of an easy handle; the seventh would fail. Ten in a row, each on a kept-alive
// connection that the remote drops on it, all succeed.
TEST_F(ResendTest, GetsLostByAKeptAliveConnectionAreSentAgain) {
  struct LossCase {
    std::string name;
    Reply (*loss)();
  };
  const std::vector<LossCase> cases = {
      {"reset after the GET was read", reset_unanswered},
      {"closed after the GET was read", close_unanswered},
  };
  constexpr std::size_t kGets = 10;
  for (const LossCase& c : cases) {
    SCOPED_TRACE(c.name);
    FaultServer server;
    ASSERT_TRUE(server.ok());
    server.queue(good_version_reply());
    for (std::size_t i = 1; i < kGets; ++i) {
      server.queue(c.loss());
      server.queue(good_version_reply());
    }
    ServerSession session(direct_environment(server.base_uri()));
    ASSERT_TRUE(session.ok());
    for (std::size_t i = 1; i <= kGets; ++i) {
      EXPECT_EQ(session.ask(kVersionRequest), kVersionResultLine) << "GET " << i;
    }
    EXPECT_EQ(server.requests(), 2 * kGets - 1);
    EXPECT_EQ(server.connections(), kGets);
    EXPECT_EQ(session.finish().err, "");
  }
}

TEST_F(ResendTest, OtherFailuresAreAskedOnce) {
  const std::string sending =
      error_line("Version source is unavailable: error sending request for url ({url})");
  const std::string unavailable = error_line(
      "Version source is unavailable: HTTP status server error (503 Service Unavailable) for "
      "url ({url})");
  struct OnceCase {
    std::string name;
    std::vector<Reply> replies;  // for the GETs in order; good answers after them
    std::string first_answer;    // "{url}" stands for the URL asked
    std::string second_answer;
    std::size_t requests;  // that the server read for the two GETs
  };
  const std::vector<OnceCase> cases = {
      {"reset on a new connection", {reset_unanswered()}, sending, kVersionResultLine, 2},
      {"reset after the status line on a kept-alive connection",
       {good_version_reply(),
        [](FaultConnection& connection) {
          connection.send("HTTP/1.1 200 OK\r\n");
          connection.reset();
          return false;
        }},
       kVersionResultLine,
       sending,
       2},
      {"reset on a kept-alive connection and again on the new one",
       {good_version_reply(), reset_unanswered(), reset_unanswered()},
       kVersionResultLine,
       sending,
       3},
      {"503 on a kept-alive connection",
       {good_version_reply(), send_bytes(http_response("HTTP/1.1 503 Service Unavailable", ""))},
       kVersionResultLine,
       unavailable,
       2},
  };
  for_each_case_over_faults(
      cases, [](const OnceCase& c, const FaultServer& server, ServerSession& session) {
        const std::string url = server.base_uri() + "api/version";
        EXPECT_EQ(session.ask(kVersionRequest), test_support::with_url(c.first_answer, url));
        EXPECT_EQ(session.ask(kVersionRequest), test_support::with_url(c.second_answer, url));
        EXPECT_EQ(server.requests(), c.requests);
      });
}

}  // namespace
}  // namespace valmora::rpc_server::testing
