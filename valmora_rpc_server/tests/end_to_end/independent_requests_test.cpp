// The built server with several requests in flight, against remotes of each
// kind that hold their answers: no request waits for another's answer before
// it goes out, over plain HTTP/1.1, HTTPS that speaks HTTP/1.1 and HTTPS that
// speaks HTTP/2, whose requests still share one connection.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "pki/test_pki.hpp"
#include "rpc_lines.hpp"
#include "server_process.hpp"
#include "servers/holding_server.hpp"

namespace valmora::rpc_server::testing {
namespace {

using std::chrono::milliseconds;
using test_support::Hold;
using test_support::HoldingProtocol;
using test_support::HoldingServer;

constexpr const char* kVersionBody = R"({"version":"2.7.1"})";
constexpr const char* kVersionResult = R"({"version":"2.7.1"})";
constexpr const char* kVendorResult = R"({"vendors":[]})";
constexpr std::size_t kInFlight = 4;
// Far longer than the requests take to arrive together, so that it only
// ends a hold when they do not.
constexpr milliseconds kPatience{10'000};

struct Remote {
  const char* name;
  HoldingProtocol protocol;
  // Connections that requests started together take.
  std::size_t connections;
};

void PrintTo(const Remote& remote, std::ostream* out) { *out << remote.name; }

class IndependentRequestsTest : public ::testing::TestWithParam<Remote> {
 protected:
  static void SetUpTestSuite() { (void)std::signal(SIGPIPE, SIG_IGN); }
  void SetUp() override {
    ASSERT_TRUE(test_support::test_pki().ok);
    ASSERT_TRUE(remote_.ok());
  }

  Launch::Environment environment() const {
    Launch::Environment environment = direct_environment(remote_.base_uri());
    environment["VALMORA_MAX_CONCURRENT_REQUESTS"] = std::to_string(kInFlight);
    return environment;
  }

  HoldingServer remote_{GetParam().protocol};
};

// The remote answers none until it holds them all: each request went out
// before any was answered.
TEST_P(IndependentRequestsTest, AllReachTheRemoteBeforeTheFirstIsAnswered) {
  remote_.answer_at("/api/version", kVersionBody, Hold::until_held_at_once(kInFlight, kPatience));
  std::vector<std::string> input;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < kInFlight; ++i) {
    input.push_back(request(std::to_string(i), "version.get"));
    expected.push_back(result(std::to_string(i), kVersionResult));
  }
  const Finished finished = run_server(Launch(lines(input), environment()));
  EXPECT_EQ(finished.out, lines(expected));
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(remote_.most_held_at_once(), kInFlight);
  EXPECT_EQ(remote_.connections(), GetParam().connections);
}

// The first request is held past the time-out and the others answered at
// once: only the first times out.
TEST_P(IndependentRequestsTest, AHeldRequestTimesOutAlone) {
  remote_.answer_at("/api/version", kVersionBody, Hold::for_time(kPatience));
  remote_.answer_at("/api/vendor-branch", "[]", Hold::none());
  Launch::Environment environment = this->environment();
  environment["VALMORA_TIMEOUT_MS"] = "1000";
  const Finished finished =
      run_server(Launch(lines({request("1", "version.get"), request("2", "vendor.get"),
                               request("3", "vendor.get"), request("4", "vendor.get")}),
                        environment));
  const std::string timed_out = "Version source is unavailable: error sending request for url (" +
                                remote_.url("/api/version") + ")";
  EXPECT_EQ(finished.out, lines({error("1", -32000, timed_out), result("2", kVendorResult),
                                 result("3", kVendorResult), result("4", kVendorResult)}));
  EXPECT_EQ(finished.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Remotes, IndependentRequestsTest,
    ::testing::Values(Remote{"PlainHttp1", HoldingProtocol::Http1, kInFlight},
                      Remote{"HttpsHttp1ByAlpn", HoldingProtocol::Https1ByAlpn, kInFlight},
                      Remote{"HttpsWithoutAlpn", HoldingProtocol::Https1WithoutAlpn, kInFlight},
                      Remote{"HttpsHttp2", HoldingProtocol::Https2, 1}),
    [](const ::testing::TestParamInfo<Remote>& remote) { return remote.param.name; });

}  // namespace
}  // namespace valmora::rpc_server::testing
