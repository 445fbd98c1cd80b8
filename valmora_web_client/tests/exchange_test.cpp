#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "environment/scoped_env.hpp"
#include "servers/fault_server.hpp"
#include "servers/fixture_server.hpp"
#include "servers/refused_port.hpp"
#include "valmora/web_client/web_client_config.hpp"

namespace valmora::web_client {
namespace {

using test_support::FixtureServer;
using test_support::RecordedRequest;

std::optional<std::string> header_of(const RecordedRequest& request, std::string name) {
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  for (const auto& [key, value] : request.headers) {
    if (lower(key) == lower(name)) return value;
  }
  return std::nullopt;
}

url::Url parse(const std::string& text) { return *url::Url::parse(text); }

// A client of the fixture server, with no proxy from the environment.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.without_proxies();
    ASSERT_TRUE(server_.ok());
  }

  WebClient client(WebClientConfig config = {}) {
    if (config.base_uri.empty()) config.base_uri = server_.url("/");
    auto built = WebClientConfig::build(std::move(config));
    EXPECT_TRUE(built);
    return std::move(built).value();
  }

  test_support::ScopedEnv env_;
  FixtureServer server_;
};

TEST_F(ExchangeTest, GivesStatusReasonBodyAndUrl) {
  struct Case {
    std::string path;
    std::uint16_t status;
    std::string reason;
    std::string body;
    std::string status_error;  // empty below 400
  };
  const std::vector<Case> cases = {
      {"/text", 200, "OK", "hello, world", ""},
      {"/status/203", 203, "Non-Authoritative Information", "status 203", ""},
      {"/status/404", 404, "Not Found", "status 404",
       "HTTP status client error (404 Not Found) for url (URL)"},
      {"/status/429", 429, "Too Many Requests", "status 429",
       "HTTP status client error (429 Too Many Requests) for url (URL)"},
      {"/status/500", 500, "Internal Server Error", "status 500",
       "HTTP status server error (500 Internal Server Error) for url (URL)"},
      {"/status/503", 503, "Service Unavailable", "status 503",
       "HTTP status server error (503 Service Unavailable) for url (URL)"},
  };
  const WebClient web = client();
  for (const Case& c : cases) {
    const std::string url = server_.url(c.path);
    const auto response = web.get(parse(url));
    ASSERT_TRUE(response) << c.path;
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->reason, c.reason);
    EXPECT_EQ(response->body, c.body);
    EXPECT_FALSE(response->body_failed);
    EXPECT_EQ(response->url.href(), url);
    std::string expected = c.status_error;
    if (const auto at = expected.find("URL"); at != std::string::npos) expected.replace(at, 3, url);
    EXPECT_EQ(response->status_error_message(), expected);
    EXPECT_EQ(response->body_error_message(),
              "request or response body error for url (" + url + ")");
    EXPECT_EQ(response->decode_error_message(),
              "error decoding response body for url (" + url + ")");
  }
}

TEST_F(ExchangeTest, ReadsLargeBodiesWhole) {
  const auto response = client().get(parse(server_.url("/size/3000000")));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, std::string(3000000, 'x'));
}

// A body is read up to the limit and no further, whether its length is
// announced or not; the client goes on serving after a refused body.
TEST_F(ExchangeTest, TheBodyLimitRefusesLongerBodiesOnly) {
  struct Case {
    std::string path;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"/size/10000", false},   {"/size/10001", true},     {"/chunked/10000", false},
      {"/chunked/10001", true}, {"/chunked/900000", true}, {"/size/0", false},
      {"/status/404", false},  // short bodies of any status pass
  };
  WebClientConfig config;
  config.max_body_bytes = 10000;
  const WebClient web = client(std::move(config));
  for (const Case& c : cases) {
    const auto response = web.get(parse(server_.url(c.path)));
    ASSERT_TRUE(response) << c.path;
    EXPECT_EQ(response->body_failed, c.fails) << c.path;
    if (!c.fails) {
      EXPECT_LE(response->body.size(), 10000U) << c.path;
    }
    // The same limit holds for a body handed on in pieces.
    std::size_t handed_on = 0;
    const auto streamed = web.get(parse(server_.url(c.path)), [&handed_on](std::string_view piece) {
      handed_on += piece.size();
    });
    ASSERT_TRUE(streamed) << c.path;
    EXPECT_EQ(streamed->body_failed, c.fails) << c.path << " in pieces";
    EXPECT_LE(handed_on, 10000U) << c.path;
  }
}

// A body handed on in pieces arrives there whole and in order, and not in
// the response; an error status's body is gathered in the response as
// always, for its diagnostics.
TEST_F(ExchangeTest, BodiesOfAnswersThatAreNotErrorsGoToTheirReaderInPieces) {
  struct Case {
    std::string path;
    std::size_t size;
    bool handed_on;
  };
  const std::vector<Case> cases = {
      {"/size/3000000", 3000000, true},
      {"/chunked/900000", 900000, true},
      {"/size/0", 0, true},
      {"/status/404", 0, false},
  };
  for (const Case& c : cases) {
    std::string pieces;
    const auto response = client().get(parse(server_.url(c.path)),
                                       [&pieces](std::string_view piece) { pieces += piece; });
    ASSERT_TRUE(response) << c.path;
    EXPECT_FALSE(response->body_failed) << c.path;
    if (c.handed_on) {
      EXPECT_EQ(pieces, std::string(c.size, 'x')) << c.path;
      EXPECT_EQ(response->body, "") << c.path;
    } else {
      EXPECT_EQ(pieces, "") << c.path;
      EXPECT_FALSE(response->body.empty()) << c.path;
    }
  }
}

TEST_F(ExchangeTest, BodiesHaveAGigabyteLimitByDefaultAndZeroMeansNone) {
  EXPECT_EQ(WebClientConfig{}.max_body_bytes, std::uint64_t{1} << 30);
  WebClientConfig config;
  config.max_body_bytes = 0;
  const auto response = client(std::move(config)).get(parse(server_.url("/chunked/3000000")));
  ASSERT_TRUE(response);
  EXPECT_FALSE(response->body_failed);
  EXPECT_EQ(response->body.size(), 3000000U);
}

TEST_F(ExchangeTest, SendsAcceptAnyAndNothingElseByDefault) {
  // The request exactly as it goes over the wire.
  test_support::FaultServer raw(
      test_support::send_bytes_then_end("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  ASSERT_TRUE(raw.ok());
  WebClientConfig config;
  config.base_uri = raw.url("/");
  ASSERT_TRUE(client(config).get(parse(raw.url("/echo?a=1&b=%2C#fragment"))));
  EXPECT_EQ(raw.last_request_head(), "GET /echo?a=1&b=%2C HTTP/1.1\r\nHost: 127.0.0.1:" +
                                         std::to_string(raw.port()) + "\r\nAccept: */*\r\n\r\n");

  // An empty value is sent as an empty header, not dropped.
  config.default_headers = {{"x-empty", ""}, {"Accept", "application/json"}};
  ASSERT_TRUE(client(config).get(parse(raw.url("/"))));
  EXPECT_EQ(raw.last_request_head(),
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(raw.port()) +
                "\r\nAccept: application/json\r\nx-empty:\r\n\r\n");
}

TEST_F(ExchangeTest, SendsTheAcceptEncodingExactlyAsConfigured) {
  test_support::FaultServer raw(
      test_support::send_bytes_then_end("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  ASSERT_TRUE(raw.ok());
  for (const std::string value : {"gzip", "GZip ,\tbr,zstd , deflate,identity"}) {
    SCOPED_TRACE(value);
    WebClientConfig config;
    config.base_uri = raw.url("/");
    config.accept_encoding = value;
    ASSERT_TRUE(client(config).get(parse(raw.url("/"))));
    EXPECT_EQ(raw.last_request_head(),
              "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(raw.port()) +
                  "\r\nAccept: */*\r\nAccept-Encoding: " + value + "\r\n\r\n");
  }
  WebClientConfig refused;
  refused.base_uri = raw.url("/");
  refused.accept_encoding = "gzip;q=1";
  const auto built = WebClientConfig::build(refused);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().kind, WebClientError::Kind::InvalidHeaderValue);
}

TEST_F(ExchangeTest, DefaultHeadersAreAddedAndReplaceTheirNamesakes) {
  WebClientConfig config;
  config.default_headers = {{"accept", "application/json"}, {"x-api-key", "k1"}};
  ASSERT_TRUE(client(config).get(parse(server_.url("/text"))));
  const RecordedRequest request = server_.requests().back();
  EXPECT_EQ(header_of(request, "accept"), "application/json");
  EXPECT_EQ(header_of(request, "x-api-key"), "k1");
}

TEST_F(ExchangeTest, FollowsRedirectsAndReportsTheFinalUrl) {
  const WebClient web = client();
  for (const int code : {301, 302, 303, 307, 308}) {
    const std::string start = server_.url("/redirect/" + std::to_string(code) + "?to=/text");
    const auto response = web.get(parse(start));
    ASSERT_TRUE(response) << code;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "hello, world");
    EXPECT_EQ(response->url.href(), server_.url("/text"));
  }
  // Ten in a row are followed.
  const auto chain = web.get(parse(server_.url("/chain/10")));
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->body, "end of chain");
  EXPECT_EQ(chain->url.href(), server_.url("/chain/0"));
  // A status that is not followed, or a redirect without a place, is the answer.
  const auto multiple = web.get(parse(server_.url("/redirect/300?to=/text")));
  ASSERT_TRUE(multiple);
  EXPECT_EQ(multiple->status, 300);
  EXPECT_EQ(multiple->body, "moved");
}

TEST_F(ExchangeTest, ResolvesTheLocationWithTheUrlStandard) {
  const WebClient web = client();
  // Backslashes and dot segments in a relative Location, as a browser reads them.
  const auto response =
      web.get(parse(server_.url("/redirect/302?to=..%5Cx%2F..%2Fecho%3Fq%3D%2520")));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->url.href(), server_.url("/echo?q=%20"));
  EXPECT_EQ(response->body, "/echo?q=%20");
}

TEST_F(ExchangeTest, RedirectsThatCannotBeFollowedFail) {
  struct Case {
    std::string path;
    std::string failing_url;  // the URL in the message
  };
  const std::vector<Case> cases = {
      {"/chain/11", server_.url("/chain/1")},
      {"/loop", server_.url("/loop")},
      {"/redirect/302?to=ftp://127.0.0.1/file",
       server_.url("/redirect/302?to=ftp://127.0.0.1/file")},
      {"/redirect/307?to=http://%5B::1", server_.url("/redirect/307?to=http://%5B::1")},
  };
  const WebClient web = client();
  for (const Case& c : cases) {
    const auto response = web.get(parse(server_.url(c.path)));
    ASSERT_FALSE(response) << c.path;
    EXPECT_EQ(response.error().kind, HttpError::Kind::Redirect);
    EXPECT_EQ(response.error().message(),
              "error following redirect for url (" + c.failing_url + ")");
  }
  EXPECT_TRUE(web.get(parse(server_.url("/text"))));
}

TEST_F(ExchangeTest, TenRequestsShareOneConnectionAcrossCopies) {
  const WebClient web = client();
  const WebClient copy = web;
  for (int i = 0; i < 10; ++i) {
    const auto response = (i % 2 == 0 ? web : copy).get(parse(server_.url("/text")));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "hello, world");
  }
  EXPECT_EQ(server_.requests().size(), 10u);
  EXPECT_EQ(server_.connections(), 1u);
}

TEST_F(ExchangeTest, CopiesMayBeUsedFromSeveralThreads) {
  const WebClient web = client();
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([copy = web, &answered, this] {
      for (int i = 0; i < 5; ++i) {
        const auto response = copy.get(parse(server_.url("/size/20000")));
        if (response && response->body.size() == 20000) ++answered;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered, 20);
  EXPECT_EQ(server_.connections(), 1u);
}

TEST_F(ExchangeTest, ZeroTimeOutsFailEveryRequestWithoutSendingIt) {
  for (const bool zero_connect : {false, true}) {
    WebClientConfig config;
    (zero_connect ? config.connect_timeout : config.timeout) = Milliseconds(0);
    const WebClient web = client(config);
    for (int i = 0; i < 2; ++i) {
      const auto response = web.get(parse(server_.url("/text")));
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().message(),
                "error sending request for url (" + server_.url("/text") + ")");
    }
    // A URL that cannot be requested at all is still a builder error.
    EXPECT_EQ(web.get(parse("file:///x")).error().kind, HttpError::Kind::Builder);
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ExchangeTest, TimeOutsBeyondTheLibraryRangeMeanNoLimit) {
  WebClientConfig config;
  config.timeout = Milliseconds(std::numeric_limits<std::uint64_t>::max());
  config.connect_timeout = Milliseconds(std::uint64_t{1} << 40);
  const auto response = client(config).get(parse(server_.url("/slow-head?ms=300")));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "late");
}

TEST_F(ExchangeTest, EachFailureIsDescribedAndTheNextRequestWorks) {
  const test_support::RefusedPort closed_port;
  ASSERT_TRUE(closed_port.ok());
  struct Case {
    std::string name;
    std::string url;
    std::optional<HttpError::Kind> error;  // none: a response whose body failed
  };
  const std::vector<Case> cases = {
      {"connection refused", "http://127.0.0.1:" + std::to_string(closed_port.port()) + "/x",
       HttpError::Kind::Request},
      {"unknown host", "http://no-such-host.invalid/x", HttpError::Kind::Request},
      {"stall before the head", server_.url("/slow-head?ms=10000"), HttpError::Kind::Request},
      {"redirect loop", server_.url("/loop"), HttpError::Kind::Redirect},
      {"stall in the body", server_.url("/stall-body"), std::nullopt},
  };
  WebClientConfig config;
  config.timeout = Milliseconds(1500);
  const WebClient web = client(config);
  for (const Case& c : cases) {
    const auto response = web.get(parse(c.url));
    if (c.error) {
      ASSERT_FALSE(response) << c.name;
      EXPECT_EQ(response.error().kind, *c.error) << c.name;
      const std::string description(response.error().description());
      EXPECT_EQ(response.error().message(), description + " for url (" + c.url + ")");
    } else {
      ASSERT_TRUE(response) << c.name;
      EXPECT_EQ(response->status, 200);
      EXPECT_TRUE(response->body_failed);
      EXPECT_EQ(response->body_error_message(),
                "request or response body error for url (" + c.url + ")");
    }
    const auto next = web.get(parse(server_.url("/text")));
    ASSERT_TRUE(next) << "after " << c.name;
    EXPECT_EQ(next->body, "hello, world");
  }
}

TEST_F(ExchangeTest, TheTimeOutCoversTheWholeChainOfRedirects) {
  WebClientConfig config;
  config.timeout = Milliseconds(2000);
  const WebClient web = client(config);
  // One slow hop fits in the time-out; two that each fit alone do not.
  const auto one = web.get(parse(server_.url("/slow-redirect?ms=1200&to=/text")));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->body, "hello, world");
  const std::string second = server_.url("/slow-head?ms=1200");
  const std::pair<std::string, std::string> to[] = {{"to", second}};
  const auto two = web.get(parse(server_.url("/slow-redirect?ms=1200&" + url::form_urlencode(to))));
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().message(), "error sending request for url (" + second + ")");
}

TEST_F(ExchangeTest, MessagesHideTheUrlPassword) {
  const std::string base = "http://user:secret@127.0.0.1:" + std::to_string(server_.port()) + "/";
  WebClientConfig config;
  config.base_uri = base;
  const WebClient web = client(config);
  const auto response = web.get(*web.resolve_url("status/503"));
  ASSERT_TRUE(response);
  EXPECT_EQ(
      response->status_error_message(),
      "HTTP status server error (503 Service Unavailable) for url (http://user:***@127.0.0.1:" +
          std::to_string(server_.port()) + "/status/503)");
  // The credentials themselves went to the server.
  EXPECT_EQ(header_of(server_.requests().back(), "authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

TEST_F(ExchangeTest, CredentialsDoNotFollowARedirectToAnotherHost) {
  FixtureServer other;
  ASSERT_TRUE(other.ok());
  WebClientConfig config;
  config.base_uri = "http://user:secret@127.0.0.1:" + std::to_string(server_.port()) + "/";
  config.default_headers = {{"Authorization", "Bearer token"}, {"x-trace", "1"}};
  const WebClient web = client(config);
  const auto response = web.get(*web.resolve_url("redirect/302?to=" + other.url("/echo")));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->url.href(), other.url("/echo"));
  const RecordedRequest first = server_.requests().back();
  EXPECT_EQ(header_of(first, "authorization"), "Bearer token");
  const RecordedRequest second = other.requests().back();
  EXPECT_EQ(header_of(second, "authorization"), std::nullopt);
  EXPECT_EQ(header_of(second, "x-trace"), "1");
  // Back on the first host the headers are whole again.
  ASSERT_TRUE(web.get(*web.resolve_url("text")));
  EXPECT_EQ(header_of(server_.requests().back(), "authorization"), "Bearer token");
}

}  // namespace
}  // namespace valmora::web_client
