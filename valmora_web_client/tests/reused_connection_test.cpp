#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/nginx_server.hpp"
#include "support/scoped_env.hpp"
#include "support/test_pki.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace valmora::web_client {
namespace {

using testing::test_pki;

url::Url parse(const std::string& text) { return *url::Url::parse(text); }

WebClient client(const std::string& base_uri) {
  WebClientConfig config;
  config.base_uri = base_uri;
  config.timeout = Milliseconds(10000);
  auto built = WebClientConfig::build(config);
  EXPECT_TRUE(built);
  return std::move(built).value();
}

class ReusedConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_pki().ok);
    env_.without_proxies().set("SSL_CERT_FILE", test_pki().ca_file).unset("SSL_CERT_DIR");
  }

  testing::ScopedEnv env_;
};

// nginx closes a keep-alive connection once it has been idle for the
// keepalive_timeout, and a GET that comes later finds the pooled connection
// dead. libcurl sends such a GET again on a fresh connection, but only five
// times in the life of an easy handle: the seventh spaced GET on a reused
// handle failed before. None may fail.
TEST_F(ReusedConnectionTest, GetsSpacedPastTheIdleTimeOverTlsAreNeverLost) {
  testing::NginxServer nginx("keepalive_timeout 100ms;",
                             "location / { return 200 '{\"version\":\"2.4.1\"}'; }");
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

}  // namespace
}  // namespace valmora::web_client
