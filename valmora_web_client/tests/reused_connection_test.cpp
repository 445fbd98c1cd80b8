#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "api/test_web_client.hpp"
#include "peers/nginx_server.hpp"
#include "pki/test_ca_trusted_test.hpp"
#include "pki/test_pki.hpp"
#include "servers/http2_script_server.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace valmora::web_client {
namespace {

using test_support::Http2Ending;
using test_support::test_pki;

url::Url parse(const std::string& text) { return *url::Url::parse(text); }

WebClient client(const std::string& base_uri) { return test_support::make_web_client(base_uri); }

class ReusedConnectionTest : public test_support::TestCaTrustedTest {};

// nginx closes a keep-alive connection once it has been idle for the
// keepalive_timeout, and a GET that comes later finds the pooled connection
// dead. libcurl sends such a GET again on a fresh connection, but only five
// times in the life of an easy handle: the seventh spaced GET on a reused
// handle failed before. None may fail, over TLS or plain HTTP.
class IdleClosedConnectionTest : public ReusedConnectionTest,
                                 public ::testing::WithParamInterface<bool> {};

TEST_P(IdleClosedConnectionTest, GetsSpacedPastTheIdleTimeAreNeverLost) {
  const bool tls = GetParam();
  test_support::NginxServer nginx("keepalive_timeout 100ms;",
                                  "location / { return 200 '{\"version\":\"2.4.1\"}'; }", tls);
  ASSERT_TRUE(nginx.ok()) << nginx.error_log();
  const WebClient web = client(nginx.url("/"));
  const url::Url target = parse(nginx.url("/api/version"));
  for (int i = 1; i <= 30; ++i) {
    const auto response = web.get(target);
    ASSERT_TRUE(response) << "GET " << i << ": " << response.error().message();
    EXPECT_EQ(response->status, 200) << "GET " << i;
    EXPECT_EQ(response->body, R"({"version":"2.4.1"})") << "GET " << i;
    // Past the idle time, so that the next GET finds the connection closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
}

INSTANTIATE_TEST_SUITE_P(Nginx, IdleClosedConnectionTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& example) {
                           return example.param ? "OverTls" : "OverPlainHttp";
                         });

// Over HTTP/2 a server refuses a stream by RST_STREAM REFUSED_STREAM, or by
// a GOAWAY whose last stream id lies below it (a server closing an idle
// connection sends one, and a GET may cross it). Such a stream was never
// processed, so the GET goes again on a fresh connection, however often it
// happens in the life of the client. A stream the GOAWAY names as processed
// may have had its effects: that failure is reported.
struct Http2EndingCase {
  const char* name;
  Http2Ending ending;
  bool resent;
};

class Http2EndingTest : public ReusedConnectionTest,
                        public ::testing::WithParamInterface<Http2EndingCase> {};

TEST_P(Http2EndingTest, RefusedStreamsGoAgainOnAFreshConnection) {
  const Http2EndingCase& example = GetParam();
  // Each connection answers its first GET and ends the second.
  test_support::Http2ScriptServer server(1, example.ending, R"({"version":"2.4.1"})");
  ASSERT_TRUE(server.ok());
  const WebClient web = client(server.url("/"));
  const url::Url target = parse(server.url("/api/version"));
  const int gets = example.resent ? 12 : 2;
  for (int i = 1; i <= gets; ++i) {
    const auto response = web.get(target);
    if (!example.resent && i == 2) {
      ASSERT_FALSE(response) << "GET 2 went again after the server processed it";
      EXPECT_EQ(server.ended_requests(), 1);
      EXPECT_EQ(server.connections(), 1);
      return;
    }
    ASSERT_TRUE(response) << "GET " << i << ": " << response.error().message();
    EXPECT_EQ(response->body, R"({"version":"2.4.1"})") << "GET " << i;
  }
  EXPECT_EQ(server.answered_requests(), gets);
  EXPECT_EQ(server.ended_requests(), gets - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, Http2EndingTest,
    ::testing::Values(Http2EndingCase{"GoawayBelowTheStream", Http2Ending::GoawayBelowStream, true},
                      Http2EndingCase{"RefusedStream", Http2Ending::RefusedStream, true},
                      Http2EndingCase{"GoawayNamingTheStream", Http2Ending::GoawayAtStream, false}),
    [](const ::testing::TestParamInfo<Http2EndingCase>& example) { return example.param.name; });

}  // namespace
}  // namespace valmora::web_client
