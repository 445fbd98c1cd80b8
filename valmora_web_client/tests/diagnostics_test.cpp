#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/fixture_server.hpp"
#include "support/processes.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/test_pki.hpp"
#include "support/web_client_inspection.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace valmora::web_client {
namespace {

using testing::test_pki;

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

  testing::TempDir dir_;
  int saved_;
};

TEST(DiagnosticsTest, VerboseLevelsWriteNothingToStandardError) {
  ASSERT_TRUE(test_pki().ok);
  testing::ScopedEnv env;
  env.without_proxies().set("SSL_CERT_FILE", test_pki().ca_file).unset("SSL_CERT_DIR");
  testing::FixtureServer http;
  testing::FixtureServer https(test_pki().server_cert, test_pki().server_key);
  testing::FixtureServer stranger(test_pki().stranger_cert, test_pki().stranger_key);
  ASSERT_TRUE(http.ok() && https.ok() && stranger.ok());
  const std::string refused = "http://127.0.0.1:" + std::to_string(testing::free_port()) + "/";

  for (const LogLevel level : {LogLevel::Debug, LogLevel::Trace}) {
    WebClientConfig config;
    config.base_uri = http.url("/");
    config.log_level = level;
    const auto web = WebClientConfig::build(config);
    ASSERT_TRUE(web);
    ASSERT_TRUE(WebClientInspection::verbose_diagnostics(*web));

    StderrCapture capture;
    ASSERT_EQ(write(2, "canary\n", 7), 7);  // shows that the capture works
    for (const std::string& url : {http.url("/redirect/302?to=/text"), https.url("/size/100000"),
                                   http.url("/status/500"), stranger.url("/text"), refused}) {
      (void)web->get(*url::Url::parse(url));
    }
    EXPECT_EQ(capture.finish(), "canary\n");
  }
}

}  // namespace
}  // namespace valmora::web_client
