#pragma once

// What the fault tests share: the version request they send, the lines the
// server answers it with, and a fixture for talking to peers that hang up.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "rpc_lines.hpp"
#include "server_process.hpp"
#include "servers/fault_server.hpp"

namespace valmora::rpc_server::testing {

// The fault server's parts, by their short names in every fault test.
using test_support::FaultConnection;
using test_support::FaultServer;
using test_support::good_version_reply;
using test_support::http_response;
using test_support::kVersionBody;
using test_support::kVersionResult;
using test_support::Reply;
using test_support::send_bytes;

inline const std::string kVersionRequest = request("1", "version.get");
inline const std::string kVersionResultLine = result("1", std::string(kVersionResult));

// The answer to kVersionRequest when the remote failed with `message`.
inline std::string error_line(const std::string& message) { return error("1", -32000, message); }

// The fault servers close and reset connections while the other side still
// writes; without ignoring SIGPIPE such a write would end the test binary
// instead of failing one test.
class FaultTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { (void)std::signal(SIGPIPE, SIG_IGN); }
};

// The server under test with a fault server for its remote, which gives
// `replies` in turn. The replies are queued before the server starts, so
// not even its first request can find the queue empty.
struct ServerOverFaults {
  explicit ServerOverFaults(const std::vector<Reply>& replies) : session(queued(server, replies)) {}

  bool ok() const { return server.ok() && session.ok(); }

  FaultServer server;
  ServerSession session;

 private:
  static Launch::Environment queued(FaultServer& server, const std::vector<Reply>& replies) {
    for (const Reply& reply : replies) server.queue(reply);
    return direct_environment(server.base_uri());
  }
};

// For each of `cases`, named in the trace, the server under test over a
// fault server that gives the case's `replies`; `check(c, server, session)`
// then asks and checks what the case needs.
template <typename Case, typename Check>
void for_each_case_over_faults(const std::vector<Case>& cases, const Check& check) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOverFaults over(c.replies);
    ASSERT_TRUE(over.ok());
    check(c, over.server, over.session);
  }
}

}  // namespace valmora::rpc_server::testing
