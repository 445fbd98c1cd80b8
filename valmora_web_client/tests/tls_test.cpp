#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "api/test_web_client.hpp"
#include "environment/temp_dir.hpp"
#include "pki/test_ca_trusted_test.hpp"
#include "pki/test_pki.hpp"
#include "processes/child_process.hpp"
#include "servers/fixture_server.hpp"
#include "servers/loopback_server.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace valmora::web_client {
namespace {

using test_support::FixtureServer;
using test_support::test_pki;

url::Url parse(const std::string& text) { return *url::Url::parse(text); }

// HTTPS against servers whose certificates come from a throw-away CA, which
// SSL_CERT_FILE names.
class TlsTest : public test_support::TestCaTrustedTest {
 protected:
  static WebClient client(const std::string& base_uri) {
    return test_support::make_web_client(base_uri);
  }
};

TEST_F(TlsTest, ReusesOneVerifiedConnectionForTenRequests) {
  FixtureServer server(test_pki().server_cert, test_pki().server_key);
  ASSERT_TRUE(server.ok());
  const WebClient web = client(server.url("/"));
  for (int i = 0; i < 10; ++i) {
    const auto response = web.get(*web.resolve_url("text"));
    ASSERT_TRUE(response) << response.error().message();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "hello, world");
  }
  EXPECT_EQ(server.connections(), 1u);
}

TEST_F(TlsTest, RefusesCertificatesItCannotVerifyAndGoesOn) {
  FixtureServer good(test_pki().server_cert, test_pki().server_key);
  FixtureServer unknown_ca(test_pki().stranger_cert, test_pki().stranger_key);
  FixtureServer other_host(test_pki().other_host_cert, test_pki().other_host_key);
  ASSERT_TRUE(good.ok() && unknown_ca.ok() && other_host.ok());
  const WebClient web = client(good.url("/"));
  for (const FixtureServer* bad : {&unknown_ca, &other_host}) {
    const std::string url = bad->url("/text");
    const auto response = web.get(parse(url));
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error().message(), "error sending request for url (" + url + ")");
    EXPECT_TRUE(bad->requests().empty());

    const auto next = web.get(parse(good.url("/text")));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "hello, world");
  }
}

TEST_F(TlsTest, TrustsOnlyTheSystemStoreWithoutTheVariables) {
  env_.unset("SSL_CERT_FILE");
  FixtureServer server(test_pki().server_cert, test_pki().server_key);
  ASSERT_TRUE(server.ok());
  const auto response = client(server.url("/")).get(parse(server.url("/text")));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpError::Kind::Request);
}

TEST_F(TlsTest, TrustsTheDirectoryThatSslCertDirNames) {
  test_support::TempDir directory;
  std::filesystem::copy_file(test_pki().ca_file, directory.file("valmora-test-ca.pem"));
  ASSERT_EQ(test_support::run_command({"openssl", "rehash", directory.path().string()}), 0);
  env_.unset("SSL_CERT_FILE").set("SSL_CERT_DIR", directory.path().string());
  FixtureServer server(test_pki().server_cert, test_pki().server_key);
  ASSERT_TRUE(server.ok());
  const auto response = client(server.url("/")).get(parse(server.url("/text")));
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->body, "hello, world");
}

// nghttpd speaks nothing but HTTP/2, so an answer shows that ALPN chose h2.
TEST_F(TlsTest, NegotiatesHttp2) {
  test_support::TempDir docroot;
  std::ofstream(docroot.file("version.json")) << R"({"version":"2.4.1"})";
  const std::uint16_t port = test_support::free_port();
  test_support::ChildProcess nghttpd({"nghttpd", "--address=127.0.0.1",
                                      "--htdocs=" + docroot.path().string(), std::to_string(port),
                                      test_pki().server_key, test_pki().server_cert});
  ASSERT_TRUE(test_support::wait_for_port(port));
  const std::string base = "https://127.0.0.1:" + std::to_string(port) + "/";
  const WebClient web = client(base);

  const auto found = web.get(*web.resolve_url("version.json"));
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(found->status, 200);
  EXPECT_EQ(found->reason, "OK");
  EXPECT_EQ(found->body, R"({"version":"2.4.1"})");

  // HTTP/2 has no reason phrase: the standard one stands in.
  const auto missing = web.get(*web.resolve_url("api/version"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status_error_message(),
            "HTTP status client error (404 Not Found) for url (" + base + "api/version)");
}

}  // namespace
}  // namespace valmora::web_client
