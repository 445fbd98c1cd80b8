#include "reason_phrase.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "environment/scoped_env.hpp"
#include "servers/fault_server.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace valmora::web_client {
namespace {

TEST(ReasonPhraseTest, ShowsTheSentPhraseOnlyWhereItDiffers) {
  struct Case {
    std::uint16_t status;
    std::string sent;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {404, "Not Found", "Not Found"},
      {404, "", "Not Found"},
      {404, "not found", "not found"},
      {503, "Service Unavailable", "Service Unavailable"},
      {502, "Bad Gateway", "Bad Gateway"},
      {599, "", "<unknown status code>"},
      {599, "Network Timeout", "Network Timeout"},
      {200, " OK", " OK"},
      {503, "Tab\there", "Tab\\there"},
      {503, std::string("nul\0byte", 8), "nul\\0byte"},
      {503, "cr\rlf\n", "cr\\rlf\\n"},
      {503, "say \"hi\" \\o/", "say \\\"hi\\\" \\\\o/"},
      {503, "Caf\xc3\xa9 \x7f\x01", "Caf\\xc3\\xa9 \\x7f\\x01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_reason_phrase(c.status, c.sent), c.shown) << c.sent;
  }
}

TEST(ReasonPhraseTest, TakesThePhraseFromTheStatusLine) {
  EXPECT_EQ(reason_phrase_of_status_line("HTTP/1.1 404 Not Found\r\n"), "Not Found");
  EXPECT_EQ(reason_phrase_of_status_line("HTTP/1.1 404 Not  Found \r\n"), "Not  Found ");
  EXPECT_EQ(reason_phrase_of_status_line("HTTP/1.1 404\r\n"), "");
  EXPECT_EQ(reason_phrase_of_status_line("HTTP/2 200 \r\n"), "");
  EXPECT_EQ(reason_phrase_of_status_line("HTTP/1.0 200 OK\n"), "OK");
}

// What a server that writes its own status line makes the client report.
TEST(ReasonPhraseTest, ComesFromTheServersStatusLine) {
  struct Case {
    std::string status_line;
    std::string status_text;  // code and phrase as messages show them
  };
  const std::vector<Case> cases = {
      {"HTTP/1.1 404 Not Found", "404 Not Found"},
      {"HTTP/1.1 404 Nothing Here", "404 Nothing Here"},
      {"HTTP/1.1 404", "404 Not Found"},
      {"HTTP/1.1 503 ", "503 Service Unavailable"},
      {"HTTP/1.1 599 ", "599 <unknown status code>"},
      {"HTTP/1.1 599 Custom Failure", "599 Custom Failure"},
      {"HTTP/1.1 500 Caf\xc3\xa9\tclosed", "500 Caf\\xc3\\xa9\\tclosed"},
      {"HTTP/1.0 418 I'm a teapot", "418 I'm a teapot"},
      // An interim head does not lend its phrase to the final one.
      {"HTTP/1.1 100 Carry On\r\n\r\nHTTP/1.1 502", "502 Bad Gateway"},
  };
  test_support::ScopedEnv env;
  env.without_proxies();
  for (const Case& c : cases) {
    test_support::FaultServer server(test_support::send_bytes_then_end(
        c.status_line + "\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbody"));
    ASSERT_TRUE(server.ok());
    WebClientConfig config;
    config.base_uri = server.url("/");
    const auto web = WebClientConfig::build(config);
    ASSERT_TRUE(web);
    const auto response = web->get(*web->resolve_url("api/version"));
    ASSERT_TRUE(response) << c.status_line;
    const std::string url = server.url("/api/version");
    const std::string kind = response->status < 500 ? "client" : "server";
    EXPECT_EQ(response->status_error_message(),
              "HTTP status " + kind + " error (" + c.status_text + ") for url (" + url + ")");
    EXPECT_EQ(response->body, "body");
  }
}

TEST(ReasonPhraseTest, IsTakenAfreshForEachResponseOfARedirect) {
  test_support::ScopedEnv env;
  env.without_proxies();
  test_support::FaultServer target(test_support::send_bytes_then_end(
      "HTTP/1.1 404\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
  test_support::FaultServer start(test_support::send_bytes_then_end(
      "HTTP/1.1 302 Go Elsewhere Now\r\nLocation: " + target.url("/x") +
      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
  WebClientConfig config;
  config.base_uri = start.url("/");
  const auto web = WebClientConfig::build(config);
  ASSERT_TRUE(web);
  const auto response = web->get(web->base_url());
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->reason, "Not Found");
  EXPECT_EQ(response->url.href(), target.url("/x"));
}

}  // namespace
}  // namespace valmora::web_client
