#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "environment/temp_dir.hpp"
#include "pki/test_ca_trusted_test.hpp"
#include "pki/test_pki.hpp"
#include "servers/fixture_server.hpp"
#include "servers/refused_port.hpp"
#include "valmora/web_client/web_client_config.hpp"
#include "web_client_inspection.hpp"

namespace valmora::web_client {
namespace {

using test_support::test_pki;

// Sends file descriptor 2 into a file while it lives.
class StderrCapture {
 public:
  StderrCapture() : saved_(dup(2)) {
    const int file = open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
  }
  ~StderrCapture() { restore(); }

  // Puts stderr back and gives what was written meanwhile.
  std::string finish() {
    restore();
    std::ostringstream text;
    text << std::ifstream(dir_.file("stderr")).rdbuf();
    return text.str();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }

  test_support::TempDir dir_;
  int saved_;
};

class DiagnosticsTest : public test_support::TestCaTrustedTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TestCaTrustedTest::SetUp());
    ASSERT_TRUE(http_.ok() && https_.ok() && stranger_.ok());
  }

  // What standard error got while a client at `level` asked for each URL.
  std::string diagnostics_of(LogLevel level, const std::vector<std::string>& urls,
                             Milliseconds timeout = Milliseconds(30000),
                             std::uint64_t max_body_bytes = kDefaultMaxBodyBytes) {
    WebClientConfig config;
    config.base_uri = http_.url("/");
    config.log_level = level;
    config.timeout = timeout;
    config.max_body_bytes = max_body_bytes;
    const auto web = WebClientConfig::build(config);
    EXPECT_TRUE(web);
    if (!web) return {};
    StderrCapture capture;
    EXPECT_EQ(write(2, "canary\n", 7), 7);  // shows that the capture works
    for (const std::string& url : urls) (void)web->get(*url::Url::parse(url));
    return capture.finish();
  }

  test_support::FixtureServer http_;
  test_support::FixtureServer https_{test_pki().server_cert, test_pki().server_key};
  test_support::FixtureServer stranger_{test_pki().stranger_cert, test_pki().stranger_key};
};

// Successes, an error status, a redirect, an untrusted peer, a refused port.
std::vector<std::string> mixed_urls(const test_support::FixtureServer& http,
                                    const test_support::FixtureServer& https,
                                    const test_support::FixtureServer& stranger,
                                    const std::string& refused) {
  return {http.url("/redirect/302?to=/text"), https.url("/size/100000"), http.url("/status/500"),
          stranger.url("/text"), refused};
}

TEST_F(DiagnosticsTest, QuietLevelsWriteNothingToStandardError) {
  const test_support::RefusedPort refused_port;
  ASSERT_TRUE(refused_port.ok());
  const std::string refused = refused_port.base_uri();
  for (const LogLevel level : {LogLevel::Error, LogLevel::Warn, LogLevel::Info}) {
    EXPECT_EQ(diagnostics_of(level, mixed_urls(http_, https_, stranger_, refused)), "canary\n");
  }
}

// At debug, each failed request gets one line with its cause in libcurl's
// words; successes get none.
TEST_F(DiagnosticsTest, DebugTellsWhyEachRequestFailed) {
  const test_support::RefusedPort refused_port;
  ASSERT_TRUE(refused_port.ok());
  const std::uint16_t port = refused_port.port();
  const std::string refused = refused_port.base_uri();
  const std::string text =
      diagnostics_of(LogLevel::Debug, mixed_urls(http_, https_, stranger_, refused));
  const std::string expected_pattern =
      "canary\n"
      "valmora: GET " +
      http_.url("/status/500") +
      ": answered 500 Internal Server Error: status 500\n"
      "valmora: GET " +
      stranger_.url("/text") +
      ": SSL certificate problem: [^\n]+\n"
      "valmora: GET " +
      refused + ": Failed to connect to 127.0.0.1 port " + std::to_string(port) + "[^\n]*\n";
  EXPECT_TRUE(std::regex_match(text, std::regex(expected_pattern))) << text;
}

TEST_F(DiagnosticsTest, DebugTellsOfTimeOutsAndBodiesOverTheLimit) {
  struct Case {
    const char* name;
    std::string url;
    Milliseconds timeout;
    std::uint64_t max_body_bytes;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"head too late", http_.url("/slow-head?ms=3000"), Milliseconds(300), kDefaultMaxBodyBytes,
       "Operation timed out after "},
      {"body cut by the time-out", http_.url("/stall-body"), Milliseconds(300),
       kDefaultMaxBodyBytes, "Operation timed out after "},
      {"body announced over the limit", http_.url("/size/5000"), Milliseconds(30000), 1000,
       "the body is larger than the limit of 1000 bytes\n"},
      {"chunked body over the limit", http_.url("/chunked/50000"), Milliseconds(30000), 1000,
       "the body is larger than the limit of 1000 bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = diagnostics_of(LogLevel::Debug, {c.url}, c.timeout, c.max_body_bytes);
    EXPECT_EQ(text.find("canary\nvalmora: GET " + c.url + ": " + c.cause), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  }
}

// A proxy variable that names no usable proxy fails the GET it would carry;
// the line names the variable and never the password.
TEST_F(DiagnosticsTest, DebugNamesAProxyVariableThatCannotBeUsed) {
  env_.set("http_proxy", "http://user:pa#ss@127.0.0.1:9");
  const std::string text = diagnostics_of(LogLevel::Debug, {http_.url("/text")});
  EXPECT_EQ(text, "canary\nvalmora: GET " + http_.url("/text") +
                      ": http_proxy is no usable proxy URL (http://user:***@127.0.0.1:9); a "
                      "password with reserved characters such as # or / must be "
                      "percent-encoded\n");
  EXPECT_TRUE(http_.requests().empty());
}

// At trace, libcurl's records of the exchange come too, with no password
// and no authorization value in them.
TEST_F(DiagnosticsTest, TraceShowsTheExchangeWithoutCredentials) {
  const std::string with_password =
      "http://user:s3cr3t@127.0.0.1:" + std::to_string(*url::Url::parse(http_.url("/"))->port()) +
      "/status/404";
  const std::string text = diagnostics_of(LogLevel::Trace, {http_.url("/text"), with_password});
  EXPECT_NE(text.find("> GET /text HTTP/1.1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("< HTTP/1.1 200 OK\n"), std::string::npos) << text;
  EXPECT_NE(text.find("> Authorization: ***\n"), std::string::npos) << text;
  EXPECT_NE(text.find("valmora: GET http://user:***@127.0.0.1:"), std::string::npos) << text;
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
  EXPECT_EQ(text.find("dXNlcjpzM2NyM3Q"), std::string::npos) << text;  // base64 of the pair
}

}  // namespace
}  // namespace valmora::web_client
