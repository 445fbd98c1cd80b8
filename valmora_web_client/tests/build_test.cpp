#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "environment/scoped_env.hpp"
#include "proxy_url.hpp"
#include "valmora/web_client/web_client_config.hpp"
#include "web_client_inspection.hpp"

namespace valmora::web_client {
namespace {

using Kind = WebClientError::Kind;

WebClientConfig config_for(std::string base_uri) {
  WebClientConfig config;
  config.base_uri = std::move(base_uri);
  return config;
}

TEST(BuildTest, RefusesABaseUriThatIsNotAnAbsoluteUrl) {
  for (const std::string base_uri :
       {"api/v1/", "", "/root", "https://exa mple.com/", "http://host:99999/", " "}) {
    const auto built = WebClientConfig::build(config_for(base_uri));
    ASSERT_FALSE(built) << base_uri;
    EXPECT_EQ(built.error(), (WebClientError{Kind::InvalidBaseUri, base_uri}));
    EXPECT_EQ(built.error().message(), "Invalid base URI: " + base_uri);
  }
}

TEST(BuildTest, NormalisesTheBaseUrl) {
  struct Case {
    std::string base_uri;
    std::string href;
  };
  const std::vector<Case> cases = {
      {"HTTPS://API.Example.COM", "https://api.example.com/"},
      {"https://api.example.com:443/v1/", "https://api.example.com/v1/"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
      {"file:///srv/data/", "file:///srv/data/"},
      {"mailto:prices@example.com", "mailto:prices@example.com"},
  };
  for (const Case& c : cases) {
    const auto built = WebClientConfig::build(config_for(c.base_uri));
    ASSERT_TRUE(built) << c.base_uri;
    EXPECT_EQ(built->base_url().href(), c.href);
  }
}

TEST(BuildTest, CheckAndBuildReportTheFirstProblemInTheOrderBaseUriHeadersEncodingProxy) {
  WebClientConfig config = config_for("not a url");
  config.default_headers = {{"bad name", "x"}};
  config.accept_encoding = "*";
  config.proxy = "";
  const auto expect_first_problem = [&config](const WebClientError& error) {
    EXPECT_EQ(WebClientConfig::check(config).error(), error);
    EXPECT_EQ(WebClientConfig::build(config).error(), error);
  };
  expect_first_problem(WebClientError{Kind::InvalidBaseUri, "not a url"});

  config.base_uri = "https://api.example.com/";
  expect_first_problem(WebClientError{Kind::InvalidHeaderName, "bad name"});

  config.default_headers = {{"x-ok", "fine"}};
  expect_first_problem(WebClientError{Kind::InvalidHeaderValue, "*"});

  config.accept_encoding = "gzip";
  expect_first_problem(WebClientError{Kind::InvalidProxy, ""});

  config.proxy = "http://proxy.example:3128";
  EXPECT_TRUE(WebClientConfig::check(config));
  EXPECT_TRUE(WebClientConfig::build(config));
}

TEST(BuildTest, RefusesHeadersThatCannotBeSent) {
  struct Case {
    std::string name;
    std::string value;
    std::optional<WebClientError> error;
  };
  const std::vector<Case> cases = {
      {"accept", "application/json", std::nullopt},
      {"X-Custom_Token.v2", "a value with \t tab and \xc3\xa9", std::nullopt},
      {"x-empty", "", std::nullopt},
      {"", "v", WebClientError{Kind::InvalidHeaderName, ""}},
      {"bad name", "v", WebClientError{Kind::InvalidHeaderName, "bad name"}},
      {"colon:", "v", WebClientError{Kind::InvalidHeaderName, "colon:"}},
      {"x-split", "a\r\nInjected: yes",
       WebClientError{Kind::InvalidHeaderValue, "a\r\nInjected: yes"}},
      {"x-nul", std::string("a\0b", 3),
       WebClientError{Kind::InvalidHeaderValue, std::string("a\0b", 3)}},
      {"x-del", "a\x7f", WebClientError{Kind::InvalidHeaderValue, "a\x7f"}},
  };
  for (const Case& c : cases) {
    WebClientConfig config = config_for("https://api.example.com/");
    config.default_headers = {{c.name, c.value}};
    const auto built = WebClientConfig::build(config);
    if (c.error) {
      ASSERT_FALSE(built) << c.name;
      EXPECT_EQ(built.error(), *c.error);
    } else {
      EXPECT_TRUE(built) << c.name;
    }
  }
}

TEST(BuildTest, ReadsAProxyTextAsAUrlWithAHost) {
  struct Case {
    std::string text;
    std::optional<std::string> proxy;  // as libcurl is given it
  };
  const std::vector<Case> cases = {
      // host:port without a scheme names an HTTP proxy.
      {"127.0.0.1:3128", "http://127.0.0.1:3128"},
      {"localhost:3128", "http://localhost:3128"},
      {"proxy.example", "http://proxy.example:80"},
      {"[::1]:3128", "http://[::1]:3128"},
      {"user:secret@proxy.example:3128", "http://user:secret@proxy.example:3128"},
      // Default ports by scheme.
      {"http://proxy.example", "http://proxy.example:80"},
      {"https://proxy.example", "https://proxy.example:443"},
      {"socks4://proxy.example", "socks4://proxy.example:1080"},
      {"socks4a://proxy.example", "socks4a://proxy.example:1080"},
      {"socks5://proxy.example", "socks5://proxy.example:1080"},
      {"socks5h://proxy.example", "socks5h://proxy.example:1080"},
      {"socks5h://proxy.example:9050", "socks5h://proxy.example:9050"},
      {"HTTP://Proxy.Example:8080/ignored?x#y", "http://proxy.example:8080"},
      {"http://us%20er:p%40ss@proxy.example:8080", "http://us%20er:p%40ss@proxy.example:8080"},
      {"http://user@proxy.example", "http://user@proxy.example:80"},
      // Nothing usable.
      {"", std::nullopt},
      {"http://", std::nullopt},
      {"http://proxy.example:99999", std::nullopt},
      {"proxy.example:port", std::nullopt},
      {"socks5://bad host", std::nullopt},  // has a scheme: not read again as http
      {"ftp://proxy.example", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_proxy(c.text), c.proxy) << c.text;
    WebClientConfig config = config_for("https://api.example.com/");
    config.proxy = c.text;
    const auto built = WebClientConfig::build(config);
    if (c.proxy) {
      EXPECT_TRUE(built) << c.text;
    } else {
      ASSERT_FALSE(built) << c.text;
      EXPECT_EQ(built.error(), (WebClientError{Kind::InvalidProxy, c.text}));
    }
  }
}

TEST(BuildTest, AnEmptyProxyTextIsPresentAndInvalid) {
  WebClientConfig config = config_for("https://api.example.com/");
  config.proxy = "";
  EXPECT_EQ(WebClientConfig::build(config).error().message(), "Invalid proxy: ");
}

TEST(BuildTest, AnInvalidProxyMessageHidesItsPassword) {
  WebClientConfig config = config_for("https://api.example.com/");
  config.proxy = "http://user:secret@proxy.example:99999";
  const auto built = WebClientConfig::build(config);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().text, "http://user:secret@proxy.example:99999");
  EXPECT_EQ(built.error().message(), "Invalid proxy: http://user:***@proxy.example:99999");
}

TEST(BuildTest, AcceptsEveryTimeOutValue) {
  for (const Milliseconds timeout : {Milliseconds(0), Milliseconds(1), Milliseconds(30000),
                                     Milliseconds(std::numeric_limits<std::int64_t>::max()),
                                     Milliseconds(std::numeric_limits<std::uint64_t>::max())}) {
    WebClientConfig config = config_for("https://api.example.com/");
    config.timeout = timeout;
    config.connect_timeout = timeout;
    EXPECT_TRUE(WebClientConfig::build(config)) << timeout.count();
  }
}

TEST(BuildTest, TakesTimeOutsFromAnyStandardDuration) {
  WebClientConfig config = config_for("https://api.example.com/");
  config.timeout = std::chrono::milliseconds(500);
  config.connect_timeout = std::chrono::seconds(2);
  EXPECT_EQ(config.timeout.count(), 500u);
  EXPECT_EQ(config.connect_timeout.count(), 2000u);
}

TEST(BuildTest, SwitchesDiagnosticsOnAboveInfo) {
  struct Case {
    LogLevel level;
    bool verbose;
  };
  for (const Case& c : std::vector<Case>{{LogLevel::Error, false},
                                         {LogLevel::Warn, false},
                                         {LogLevel::Info, false},
                                         {LogLevel::Debug, true},
                                         {LogLevel::Trace, true}}) {
    WebClientConfig config = config_for("https://api.example.com/");
    config.log_level = c.level;
    const auto built = WebClientConfig::build(config);
    ASSERT_TRUE(built);
    EXPECT_EQ(WebClientInspection::verbose_diagnostics(*built), c.verbose)
        << static_cast<int>(c.level);
  }
}

TEST(ResolveUrlTest, ResolvesPathsLikeLinks) {
  struct Case {
    std::string base_uri;
    std::string path;
    std::optional<std::string> href;  // none: InvalidPath
  };
  const std::vector<Case> cases = {
      {"https://api.example.com/", "api/version", "https://api.example.com/api/version"},
      {"https://api.example.com", "api/version", "https://api.example.com/api/version"},
      {"https://api.example.com/data/", "api/version", "https://api.example.com/data/api/version"},
      {"https://api.example.com/data", "api/version", "https://api.example.com/api/version"},
      {"https://api.example.com/data/", "/api/version", "https://api.example.com/api/version"},
      {"https://api.example.com/data/", "../v2/x", "https://api.example.com/v2/x"},
      {"https://api.example.com/data/", "http://other.example/x", "http://other.example/x"},
      {"https://api.example.com/data/", "//other.example/x", "https://other.example/x"},
      {"https://api.example.com/data/?k=1#top", "api?x=1", "https://api.example.com/data/api?x=1"},
      {"https://api.example.com/data/?k=1#top", "api", "https://api.example.com/data/api"},
      {"https://api.example.com/data/?k=1#top", "", "https://api.example.com/data/?k=1"},
      {"https://user:secret@api.example.com/", "v", "https://user:secret@api.example.com/v"},
      {"file:///srv/data/", "api/version", "file:///srv/data/api/version"},
      {"mailto:prices@example.com", "api/version", std::nullopt},
      {"mailto:prices@example.com", "", std::nullopt},
      {"mailto:prices@example.com", "https://api.example.com/x", "https://api.example.com/x"},
      {"https://api.example.com/", "http://[::1", std::nullopt},
      {"https://api.example.com/", "https://host:99999/", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto built = WebClientConfig::build(config_for(c.base_uri));
    ASSERT_TRUE(built) << c.base_uri;
    const auto resolved = built->resolve_url(c.path);
    if (c.href) {
      ASSERT_TRUE(resolved) << c.base_uri << " + " << c.path;
      EXPECT_EQ(resolved->href(), *c.href);
    } else {
      ASSERT_FALSE(resolved) << c.base_uri << " + " << c.path;
      EXPECT_EQ(resolved.error(), (WebClientError{Kind::InvalidPath, c.path}));
      EXPECT_EQ(resolved.error().message(), "Invalid path for base URI: " + c.path);
    }
  }
}

TEST(WebClientTest, CopiesKeepTheBaseUrl) {
  const auto built = WebClientConfig::build(config_for("https://api.example.com/v1/"));
  ASSERT_TRUE(built);
  const WebClient copy = *built;
  EXPECT_EQ(copy.base_url(), built->base_url());
  EXPECT_EQ(copy.resolve_url("x")->href(), "https://api.example.com/v1/x");
}

TEST(WebClientTest, AUrlWithoutAHostGivesABuilderError) {
  // A file base URI builds; nothing under it can be requested.
  const auto built = WebClientConfig::build(config_for("file:///srv/data/"));
  ASSERT_TRUE(built);
  const auto url = built->resolve_url("api/version");
  ASSERT_TRUE(url);
  const auto response = built->get(*url);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, HttpError::Kind::Builder);
  EXPECT_EQ(response.error().message(), "builder error for url (file:///srv/data/api/version)");
}

}  // namespace
}  // namespace valmora::web_client
