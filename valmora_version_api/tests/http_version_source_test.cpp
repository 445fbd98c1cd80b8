#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/test_web_client.hpp"
#include "api/undecodable_answers.hpp"
#include "api/with_url.hpp"
#include "servers/refused_port.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/version_api/adapters/http/http_version_source.hpp"

namespace valmora::version_api {
namespace {

using test_support::make_web_client;
using test_support::StubAnswer;
using test_support::StubHttpServer;
using test_support::with_url;
using Kind = VersionError::Kind;

constexpr const char* kPath = "api/version";

class HttpVersionSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.ok()); }

  HttpVersionSource source(std::string path = kPath) const {
    return {make_web_client(server_.base_uri()), std::move(path)};
  }

  StubHttpServer server_;
};

TEST_F(HttpVersionSourceTest, GivesTheVersionText) {
  struct Case {
    const char* name;
    std::string path;
    StubAnswer answer;
    std::string version;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"an object with further members",
       kPath,
       {200, R"({"build":{"sha":"ab12","tags":[1,null]},"version":"2.4.1","up":true})"},
       "2.4.1",
       "/api/version"},
      {"a one-element array", kPath, {200, R"(["2024.05"])"}, "2024.05", "/api/version"},
      {"the empty text", kPath, {200, R"({"version":""})"}, "", "/api/version"},
      {"escapes resolved",
       kPath,
       {200, R"({"version":"v\u00e9 \"2\""})"},
       "v\xC3\xA9 \"2\"",
       "/api/version"},
      {"a 302 without Location is the final answer",
       kPath,
       {302, R"({"version":"3"})"},
       "3",
       "/api/version"},
      {"a base path kept below the root",
       "meta/api/version?format=json",
       {200, R"({"version":"x"})"},
       "x",
       "/meta/api/version?format=json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer(c.answer);
    const std::size_t sent_before = server_.targets().size();
    const auto result = source(c.path).get_version();
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result.value(), Version{c.version});
    const std::vector<std::string> targets = server_.targets();
    ASSERT_EQ(targets.size(), sent_before + 1);
    EXPECT_EQ(targets.back(), c.target);
  }
}

TEST_F(HttpVersionSourceTest, StatusAndBodyFailures) {
  struct Case {
    const char* name;
    StubAnswer answer;
    Kind kind;
    std::string message;  // "{url}" stands for the URL of the request
  };
  const std::string decode_failure =
      "Version response is invalid: error decoding response body for url ({url})";
  const std::vector<Case> cases = {
      {"404 with a version", {404, R"({"version":"1"})"}, Kind::NotFound, "Version not found"},
      {"404 whose body breaks off", StubAnswer(404, R"({"version":"1"})").cut(), Kind::NotFound,
       "Version not found"},
      {"500 with an HTML body",
       {500, "<html>down</html>", "text/html"},
       Kind::SourceUnavailable,
       "Version source is unavailable: HTTP status server error (500 Internal Server Error) for "
       "url ({url})"},
      {"503",
       {503, ""},
       Kind::SourceUnavailable,
       "Version source is unavailable: HTTP status server error (503 Service Unavailable) for url "
       "({url})"},
      {"401",
       {401, R"({"version":"1"})"},
       Kind::SourceUnavailable,
       "Version source is unavailable: HTTP status client error (401 Unauthorized) for url "
       "({url})"},
      {"200 whose body breaks off", StubAnswer(200, R"({"version":"1.0.0"})").cut(),
       Kind::InvalidResponse,
       "Version response is invalid: request or response body error for url ({url})"},
      {"version null", {200, R"({"version":null})"}, Kind::InvalidResponse, decode_failure},
      {"version a number", {200, R"({"version":2})"}, Kind::InvalidResponse, decode_failure},
      {"version missing", {200, R"({"name":"prices"})"}, Kind::InvalidResponse, decode_failure},
      {"two versions",
       {200, R"({"version":"1","version":"2"})"},
       Kind::InvalidResponse,
       decode_failure},
      {"an array of two", {200, R"(["1","2"])"}, Kind::InvalidResponse, decode_failure},
  };
  const std::string url = server_.url("/api/version");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer(c.answer);
    const auto result = source().get_version();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().message(), with_url(c.message, url));
  }
}

TEST_F(HttpVersionSourceTest, AnyUndecodableAnswerIsOneInvalidResponse) {
  const std::string expected =
      "Version response is invalid: error decoding response body for url (" +
      server_.url("/api/version") + ")";
  for (const test_support::NamedAnswer& c : test_support::undecodable_answers()) {
    SCOPED_TRACE(c.name);
    server_.answer(c.answer);
    const auto result = source().get_version();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Kind::InvalidResponse);
    EXPECT_EQ(result.error().message(), expected);
  }
}

TEST(HttpVersionSourceUnreachableTest, PathAndConnectionFailuresMeanUnavailable) {
  const test_support::RefusedPort refused;
  ASSERT_TRUE(refused.ok());
  const HttpVersionSource opaque(make_web_client("mailto:version@example.com"), kPath);
  const HttpVersionSource closed(make_web_client(refused.base_uri()), kPath);

  const auto unresolved = opaque.get_version();
  ASSERT_FALSE(unresolved.has_value());
  EXPECT_EQ(unresolved.error().kind, Kind::SourceUnavailable);
  EXPECT_EQ(unresolved.error().message(),
            "Version source is unavailable: Invalid path for base URI: api/version");

  const auto unsent = closed.get_version();
  ASSERT_FALSE(unsent.has_value());
  EXPECT_EQ(unsent.error().kind, Kind::SourceUnavailable);
  EXPECT_EQ(unsent.error().message(),
            "Version source is unavailable: error sending request for url (http://127.0.0.1:" +
                std::to_string(refused.port()) + "/api/version)");
}

}  // namespace
}  // namespace valmora::version_api
