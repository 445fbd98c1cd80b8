#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/source_failure_checks.hpp"
#include "api/stubbed_source_test.hpp"
#include "api/test_web_client.hpp"
#include "servers/refused_port.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/vendor_api/adapters/http/http_vendor_source.hpp"

namespace valmora::vendor_api {
namespace {

using test_support::expect_failure;
using test_support::make_web_client;
using test_support::StubAnswer;
using Kind = VendorError::Kind;

constexpr const char* kPath = "api/vendor-branch";

// One branch in object form with an unknown member, one in positional form.
constexpr const char* kTwoBranches =
    R"([{"branchId":"1-0101","branchName":"Ilica","address":{"city":"Zagreb",)"
    R"("streetNumber":"Ilica 1"},"companyId":"1","location":{"lat":45.8131,"lng":15.9775},)"
    R"("opened":[2001,{"x":null}]},)"
    R"(["2-0007","Centar",["Split","Riva 3"],"2",[43.5,16]]])";

std::vector<Vendor> two_branches() {
  return {
      {"1-0101", "Ilica", {"Zagreb", "Ilica 1"}, "1", {45.8131, 15.9775}},
      {"2-0007", "Centar", {"Split", "Riva 3"}, "2", {43.5, 16.0}},
  };
}

class HttpVendorSourceTest : public test_support::StubbedSourceTest<HttpVendorSource> {
 protected:
  HttpVendorSourceTest() : StubbedSourceTest(kPath) {}
};

TEST_F(HttpVendorSourceTest, GivesTheWholeListInOrder) {
  struct Case {
    const char* name;
    std::string path;
    StubAnswer answer;
    std::vector<Vendor> vendors;
    std::string target;
  };
  const std::vector<Case> cases = {
      {"two branches", kPath, {200, kTwoBranches}, two_branches(), "/api/vendor-branch"},
      {"an empty list is a success", kPath, {200, " [ ] "}, {}, "/api/vendor-branch"},
      {"a 302 without Location is the final answer",
       kPath,
       {302, kTwoBranches},
       two_branches(),
       "/api/vendor-branch"},
      {"a path with its own query",
       "api/vendor-branch?active=true",
       {200, "[]"},
       {},
       "/api/vendor-branch?active=true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer(c.answer);
    const std::size_t sent_before = server_.targets().size();
    const auto result = source(c.path).get_vendor();
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result.value(), c.vendors);
    test_support::expect_one_more_request(server_, sent_before, c.target);
  }
}

TEST_F(HttpVendorSourceTest, StatusAndBodyFailures) {
  const std::vector<test_support::FailureCase<Kind>> cases = {
      {"404 with a list", {404, kTwoBranches}, Kind::NotFound, "Vendor not found"},
      {"404 whose body breaks off", StubAnswer(404, kTwoBranches).cut(), Kind::NotFound,
       "Vendor not found"},
      {"502 with an HTML body",
       {502, "<html>bad gateway</html>", "text/html"},
       Kind::SourceUnavailable,
       "Vendor source is unavailable: HTTP status server error (502 Bad Gateway) for url "
       "({url})"},
      {"403",
       {403, ""},
       Kind::SourceUnavailable,
       "Vendor source is unavailable: HTTP status client error (403 Forbidden) for url ({url})"},
      {"503 whose body breaks off", StubAnswer(503, kTwoBranches).cut(), Kind::SourceUnavailable,
       "Vendor source is unavailable: HTTP status server error (503 Service Unavailable) for "
       "url ({url})"},
      {"200 whose body breaks off", StubAnswer(200, kTwoBranches).cut(), Kind::InvalidResponse,
       "Vendor response is invalid: request or response body error for url ({url})"},
      {"one malformed element among valid ones",
       {200, std::string(kTwoBranches).insert(1, R"({"branchId":"9","branchName":"X"},)")},
       Kind::InvalidResponse,
       "Vendor response is invalid: error decoding response body for url ({url})"},
      {"a single object instead of a list",
       {200, R"({"branchId":"1","branchName":"I","address":{"city":"Z","streetNumber":"1"},)"
             R"("companyId":"1","location":{"lat":1,"lng":2}})"},
       Kind::InvalidResponse,
       "Vendor response is invalid: error decoding response body for url ({url})"},
  };
  test_support::expect_failures(server_, cases, server_.url("/api/vendor-branch"),
                                [&] { return source().get_vendor(); });
}

TEST_F(HttpVendorSourceTest, AnyUndecodableAnswerIsOneInvalidResponse) {
  const std::string expected =
      "Vendor response is invalid: error decoding response body for url (" +
      server_.url("/api/vendor-branch") + ")";
  test_support::expect_undecodable_answers_refused(server_, Kind::InvalidResponse, expected,
                                                   [&] { return source().get_vendor(); });
}

TEST(HttpVendorSourceUnreachableTest, PathAndConnectionFailuresMeanUnavailable) {
  const test_support::RefusedPort refused;
  ASSERT_TRUE(refused.ok());
  const HttpVendorSource opaque(make_web_client("mailto:vendors@example.com"), kPath);
  const HttpVendorSource closed(make_web_client(refused.base_uri()), kPath);

  const auto unresolved = opaque.get_vendor();
  expect_failure(unresolved, Kind::SourceUnavailable,
                 "Vendor source is unavailable: Invalid path for base URI: api/vendor-branch");

  const auto unsent = closed.get_vendor();
  expect_failure(unsent, Kind::SourceUnavailable,
                 "Vendor source is unavailable: error sending request for url (http://127.0.0.1:" +
                     std::to_string(refused.port()) + "/api/vendor-branch)");
}

}  // namespace
}  // namespace valmora::vendor_api
