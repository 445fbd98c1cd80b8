/*
 * Checks the HTTP version source against a local stub server, from the body served to the Version
 * or error that get_version() returns. The success cases fix which bodies count as a version and
 * which request target is asked for, and the failure cases fix which bodies are refused although
 * they are well-formed JSON. The shared contract suite then runs on the same source through the
 * traits struct near the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/source_checks.hpp"
#include "api/source_contract_tests.hpp"
#include "api/stubbed_source_test.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/version_api/adapters/http/http_version_source.hpp"

namespace valmora::version_api {
namespace {

using Kind = VersionError::Kind;

constexpr char kPath[] = "api/version";

using HttpVersionSourceTest = test_support::StubbedSourceTest<HttpVersionSource, kPath>;

TEST_F(HttpVersionSourceTest, GivesTheVersionText) {
  const std::vector<test_support::SuccessCase<Version>> cases = {
      {"an object with further members",
       kPath,
       {200, R"({"build":{"sha":"ab12","tags":[1,null]},"version":"2.4.1","up":true})"},
       {"2.4.1"},
       "/api/version"},
      {"a one-element array", kPath, {200, R"(["2024.05"])"}, {"2024.05"}, "/api/version"},
      {"the empty text", kPath, {200, R"({"version":""})"}, {""}, "/api/version"},
      {"escapes resolved",
       kPath,
       {200, R"({"version":"v\u00e9 \"2\""})"},
       {"v\xC3\xA9 \"2\""},
       "/api/version"},
      {"a 302 without Location is the final answer",
       kPath,
       {302, R"({"version":"3"})"},
       {"3"},
       "/api/version"},
      {"a base path kept below the root",
       "meta/api/version?format=json",
       {200, R"({"version":"x"})"},
       {"x"},
       "/meta/api/version?format=json"},
  };
  test_support::expect_successes(
      server_, cases, [&](const std::string& path) { return source(path).get_version(); });
}

TEST_F(HttpVersionSourceTest, StatusAndBodyFailures) {
  const std::string decode_failure =
      "Version response is invalid: error decoding response body for url ({url})";
  // The value must be a string, so the number 2 is not turned into "2". A repeated member fails
  // instead of one of the two winning, and a missing one fails although an empty text succeeds.
  const std::vector<test_support::FailureCase<Kind>> cases = {
      {"version null", {200, R"({"version":null})"}, Kind::InvalidResponse, decode_failure},
      {"version a number", {200, R"({"version":2})"}, Kind::InvalidResponse, decode_failure},
      {"version missing", {200, R"({"name":"prices"})"}, Kind::InvalidResponse, decode_failure},
      {"two versions",
       {200, R"({"version":"1","version":"2"})"},
       Kind::InvalidResponse,
       decode_failure},
      {"an array of two", {200, R"(["1","2"])"}, Kind::InvalidResponse, decode_failure},
  };
  test_support::expect_failures(server_, cases, server_.url("/api/version"),
                                [&] { return source().get_version(); });
}

// Binds the contract suite to this endpoint. The answer has to be a body that decodes, and target
// is path with the leading slash it gains when resolved against the server's root.
struct VersionEndpoint {
  using Source = HttpVersionSource;
  using Error = VersionError;
  static constexpr const char* path = kPath;
  static constexpr const char* target = "/api/version";
  static constexpr const char* subject = "Version";
  static constexpr const char* opaque_base_uri = "mailto:version@example.com";
  static constexpr const char* answer = R"({"version":"1.0.0"})";
  static auto fetch(const Source& source) { return source.get_version(); }
};

}  // namespace
}  // namespace valmora::version_api

namespace valmora::test_support {
// The first argument becomes part of the generated test names, which keeps these runs apart from
// those of other endpoints.
INSTANTIATE_TYPED_TEST_SUITE_P(Version, HttpSourceContractTest, version_api::VersionEndpoint);
}  // namespace valmora::test_support
