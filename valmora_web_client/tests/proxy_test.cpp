#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "environment/scoped_env.hpp"
#include "peers/proxy_servers.hpp"
#include "pki/test_ca_trusted_test.hpp"
#include "pki/test_pki.hpp"
#include "servers/fixture_server.hpp"
#include "servers/refused_port.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace valmora::web_client {
namespace {

using test_support::FixtureServer;
using test_support::kProxiedFrom;
using test_support::test_pki;

url::Url parse(const std::string& text) { return *url::Url::parse(text); }

// An HTTP and an HTTPS fixture server, reached direct or through real
// proxies started for the test; the servers tell which way a request came.
class ProxyTest : public test_support::TestCaTrustedTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TestCaTrustedTest::SetUp());
    ASSERT_TRUE(http_.ok() && https_.ok());
  }

  static WebClient client(std::optional<std::string> proxy) {
    WebClientConfig config;
    config.base_uri = "https://api.example.com/";
    config.proxy = std::move(proxy);
    config.timeout = Milliseconds(10000);
    auto built = WebClientConfig::build(config);
    EXPECT_TRUE(built);
    return std::move(built).value();
  }

  // Gets /text from `server` and tells whether the request came through a
  // proxy; fails the test when the request fails.
  static bool proxied(const WebClient& web, const FixtureServer& server) {
    const auto response = web.get(parse(server.url("/text")));
    EXPECT_TRUE(response) << response.error().message();
    if (!response) return false;
    EXPECT_EQ(response->body, "hello, world");
    return server.requests().back().remote_addr == kProxiedFrom;
  }

  FixtureServer http_;
  FixtureServer https_{test_pki().server_cert, test_pki().server_key};
};

TEST_F(ProxyTest, AnHttpProxyCarriesPlainRequestsAndTunnelsHttps) {
  test_support::Tinyproxy tinyproxy;
  ASSERT_TRUE(tinyproxy.ok());
  // The host:port form names an HTTP proxy.
  const WebClient web = client("127.0.0.1:" + std::to_string(tinyproxy.port()));
  EXPECT_TRUE(proxied(web, http_));
  EXPECT_TRUE(proxied(web, https_));
  // Through the tunnel the status line is the server's, not the proxy's.
  const auto response = web.get(parse(https_.url("/status/404")));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status_error_message(),
            "HTTP status client error (404 Not Found) for url (" + https_.url("/status/404") + ")");
}

TEST_F(ProxyTest, ATunnelThatTheProxyCannotOpenFailsTheRequest) {
  test_support::Tinyproxy tinyproxy;
  ASSERT_TRUE(tinyproxy.ok());
  const WebClient web = client("http://127.0.0.1:" + std::to_string(tinyproxy.port()));
  // The proxy answers the CONNECT with an error page of its own; that is not
  // a response of the server.
  const test_support::RefusedPort refused_port;
  ASSERT_TRUE(refused_port.ok());
  const std::string url = "https://127.0.0.1:" + std::to_string(refused_port.port()) + "/text";
  const auto response = web.get(parse(url));
  ASSERT_FALSE(response) << response->status;
  EXPECT_EQ(response.error().message(), "error sending request for url (" + url + ")");
  EXPECT_TRUE(proxied(web, https_));
}

TEST_F(ProxyTest, SocksProxiesCarryBothSchemes) {
  test_support::Microsocks microsocks;
  ASSERT_TRUE(microsocks.ok());
  for (const std::string scheme : {"socks5", "socks5h"}) {
    const WebClient web = client(scheme + "://127.0.0.1:" + std::to_string(microsocks.port()));
    EXPECT_TRUE(proxied(web, http_)) << scheme;
    EXPECT_TRUE(proxied(web, https_)) << scheme;
  }
}

TEST_F(ProxyTest, ProxyCredentialsComeFromTheProxyUrl) {
  test_support::Microsocks microsocks("valmora", "s3cret");
  ASSERT_TRUE(microsocks.ok());
  const std::string address = "127.0.0.1:" + std::to_string(microsocks.port());
  EXPECT_TRUE(proxied(client("socks5://valmora:s3cret@" + address), http_));

  const auto refused = client("socks5://" + address).get(parse(http_.url("/text")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "error sending request for url (" + http_.url("/text") + ")");
}

TEST_F(ProxyTest, AProxyThatIsDownFailsTheRequest) {
  const test_support::RefusedPort dead_port;
  ASSERT_TRUE(dead_port.ok());
  const WebClient web = client("http://127.0.0.1:" + std::to_string(dead_port.port()));
  for (const FixtureServer* server : {&http_, &https_}) {
    const auto response = web.get(parse(server->url("/text")));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().message(),
              "error sending request for url (" + server->url("/text") + ")");
  }
  EXPECT_TRUE(http_.requests().empty());
}

// How a GET of /text went: straight to the server, through a proxy, or
// nowhere.
enum class Road { Direct, Proxied, Failed };

std::ostream& operator<<(std::ostream& out, Road road) {
  return out << (road == Road::Direct ? "direct" : road == Road::Proxied ? "proxied" : "failed");
}

Road road_to(const WebClient& web, const FixtureServer& server) {
  const std::size_t seen = server.requests().size();
  const auto response = web.get(parse(server.url("/text")));
  if (!response) {
    EXPECT_EQ(response.error().message(),
              "error sending request for url (" + server.url("/text") + ")");
    EXPECT_EQ(server.requests().size(), seen) << "a failed GET reached the server";
    return Road::Failed;
  }
  EXPECT_EQ(response->body, "hello, world");
  return server.requests().back().remote_addr == kProxiedFrom ? Road::Proxied : Road::Direct;
}

TEST_F(ProxyTest, WithoutAConfiguredProxyTheEnvironmentNamesOne) {
  test_support::Tinyproxy tinyproxy;
  test_support::Microsocks microsocks;
  ASSERT_TRUE(tinyproxy.ok() && microsocks.ok());
  const std::string http_proxy = "http://127.0.0.1:" + std::to_string(tinyproxy.port());
  const std::string socks_proxy = "socks5://127.0.0.1:" + std::to_string(microsocks.port());
  const test_support::RefusedPort dead_port;
  ASSERT_TRUE(dead_port.ok());
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(dead_port.port());
  // Passwords with reserved characters that were not percent-encoded: no
  // URL with a usable host results.
  const std::string hash_password =
      "http://user:pa#ss@127.0.0.1:" + std::to_string(tinyproxy.port());
  const std::string slash_password =
      "http://user:pa/ss@127.0.0.1:" + std::to_string(tinyproxy.port());
  constexpr Road kDirect = Road::Direct;
  constexpr Road kProxied = Road::Proxied;
  constexpr Road kFailed = Road::Failed;
  struct Case {
    std::vector<std::pair<std::string, std::string>> variables;
    Road http;
    Road https;
  };
  const std::vector<Case> cases = {
      {{}, kDirect, kDirect},
      {{{"HTTP_PROXY", http_proxy}}, kProxied, kDirect},
      {{{"http_proxy", http_proxy}}, kProxied, kDirect},
      {{{"HTTPS_PROXY", http_proxy}}, kDirect, kProxied},
      {{{"https_proxy", socks_proxy}}, kDirect, kProxied},
      {{{"ALL_PROXY", socks_proxy}}, kProxied, kProxied},
      {{{"all_proxy", http_proxy}}, kProxied, kProxied},
      // The specific variable wins over ALL_PROXY, the upper-case name over the lower-case.
      {{{"ALL_PROXY", dead_proxy}, {"HTTP_PROXY", http_proxy}, {"HTTPS_PROXY", socks_proxy}},
       kProxied,
       kProxied},
      {{{"HTTP_PROXY", http_proxy}, {"http_proxy", dead_proxy}}, kProxied, kDirect},
      // An empty value counts as unset.
      {{{"HTTP_PROXY", ""}, {"http_proxy", http_proxy}}, kProxied, kDirect},
      {{{"HTTPS_PROXY", ""}, {"https_proxy", ""}, {"ALL_PROXY", http_proxy}}, kProxied, kProxied},
      // A value that is no usable proxy URL fails the requests it would
      // carry: neither ALL_PROXY nor the other case stands in for it.
      {{{"HTTP_PROXY", "ftp://127.0.0.1/"}, {"ALL_PROXY", http_proxy}}, kFailed, kProxied},
      {{{"http_proxy", hash_password}}, kFailed, kDirect},
      {{{"HTTPS_PROXY", slash_password}, {"https_proxy", http_proxy}}, kDirect, kFailed},
      {{{"ALL_PROXY", "http://user:pa\\ss@127.0.0.1:9"}}, kFailed, kFailed},
      {{{"all_proxy", "http://[::1"}, {"HTTPS_PROXY", http_proxy}}, kFailed, kProxied},
      // NO_PROXY sends listed hosts direct, whatever the proxy.
      {{{"ALL_PROXY", dead_proxy}, {"NO_PROXY", "*"}}, kDirect, kDirect},
      {{{"ALL_PROXY", dead_proxy}, {"NO_PROXY", "example.com, 127.0.0.1"}}, kDirect, kDirect},
      {{{"ALL_PROXY", dead_proxy}, {"no_proxy", "127.0.0.0/8"}}, kDirect, kDirect},
      {{{"ALL_PROXY", hash_password}, {"NO_PROXY", "127.0.0.1"}}, kDirect, kDirect},
      {{{"ALL_PROXY", http_proxy}, {"NO_PROXY", "127.0.0.2,localhost,.example.com"}},
       kProxied,
       kProxied},
  };
  for (const Case& c : cases) {
    test_support::ScopedEnv env;
    std::string label;
    for (const auto& [name, value] : c.variables) {
      env.set(name, value);
      label += name + "=" + value + " ";
    }
    const WebClient web = client(std::nullopt);
    EXPECT_EQ(road_to(web, http_), c.http) << label;
    EXPECT_EQ(road_to(web, https_), c.https) << label;
  }
}

TEST_F(ProxyTest, AConfiguredProxyIgnoresTheEnvironment) {
  test_support::Tinyproxy tinyproxy;
  ASSERT_TRUE(tinyproxy.ok());
  const test_support::RefusedPort dead_port;
  ASSERT_TRUE(dead_port.ok());
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(dead_port.port());
  env_.set("HTTP_PROXY", dead_proxy).set("HTTPS_PROXY", dead_proxy).set("NO_PROXY", "*");
  const WebClient web = client("http://127.0.0.1:" + std::to_string(tinyproxy.port()));
  EXPECT_TRUE(proxied(web, http_));
  EXPECT_TRUE(proxied(web, https_));
}

TEST_F(ProxyTest, TheEnvironmentIsReadWhenTheClientIsBuilt) {
  test_support::Tinyproxy tinyproxy;
  ASSERT_TRUE(tinyproxy.ok());
  env_.set("HTTP_PROXY", "http://127.0.0.1:" + std::to_string(tinyproxy.port()));
  const WebClient web = client(std::nullopt);
  env_.unset("HTTP_PROXY");
  EXPECT_TRUE(proxied(web, http_));
}

// A client given an environment reads its proxies and trust anchors there
// and never in the process's own, which names a dead proxy and no CA here.
TEST_F(ProxyTest, AGivenEnvironmentIsReadInsteadOfTheProcesss) {
  test_support::Tinyproxy tinyproxy;
  ASSERT_TRUE(tinyproxy.ok());
  const test_support::RefusedPort dead_port;
  ASSERT_TRUE(dead_port.ok());
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(dead_port.port());
  env_.set("HTTP_PROXY", dead_proxy).set("HTTPS_PROXY", dead_proxy).unset("SSL_CERT_FILE");
  WebClientConfig config;
  config.base_uri = "https://api.example.com/";
  config.timeout = Milliseconds(10000);
  config.environment = Environment({
      {"HTTPS_PROXY", "http://127.0.0.1:" + std::to_string(tinyproxy.port())},
      {"SSL_CERT_FILE", test_pki().ca_file},
  });
  auto built = WebClientConfig::build(config);
  ASSERT_TRUE(built);
  EXPECT_FALSE(proxied(*built, http_));
  EXPECT_TRUE(proxied(*built, https_));
}

}  // namespace
}  // namespace valmora::web_client
