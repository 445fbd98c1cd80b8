/*
 * Checks the HTTP vendor source against a local stub server: a status and body are set,
 * get_vendor() runs, and its outcome is compared with the expected list or error. The cases here
 * cover the branch list's own body forms, and the shared contract suite runs on the same source
 * through the traits struct near the end. The sample body and its expected records are written
 * separately and must change together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/source_checks.hpp"
#include "api/source_contract_tests.hpp"
#include "api/stubbed_source_test.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/vendor_api/adapters/http/http_vendor_source.hpp"

namespace valmora::vendor_api {
namespace {

using Kind = VendorError::Kind;

// An array with static storage, since the fixture takes it as a template argument, which a string
// literal cannot be.
constexpr char kPath[] = "api/vendor-branch";

// One branch in object form with an unknown member, one in positional form.
constexpr const char* kTwoBranches =
    R"([{"branchId":"1-0101","branchName":"Ilica","address":{"city":"Zagreb",)"
    R"("streetNumber":"Ilica 1"},"companyId":"1","location":{"lat":45.8131,"lng":15.9775},)"
    R"("opened":[2001,{"x":null}]},)"
    R"(["2-0007","Centar",["Split","Riva 3"],"2",[43.5,16]]])";

// What kTwoBranches must decode to: the unknown member "opened" leaves no trace, and the integer
// 16 arrives as 16.0. Vendor's == compares doubles exactly, so a coordinate needs the same value
// in both places.
std::vector<Vendor> two_branches() {
  return {
      {"1-0101", "Ilica", {"Zagreb", "Ilica 1"}, "1", {45.8131, 15.9775}},
      {"2-0007", "Centar", {"Split", "Riva 3"}, "2", {43.5, 16.0}},
  };
}

using HttpVendorSourceTest = test_support::StubbedSourceTest<HttpVendorSource, kPath>;

TEST_F(HttpVendorSourceTest, GivesTheWholeListInOrder) {
  const std::vector<test_support::SuccessCase<std::vector<Vendor>>> cases = {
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
  test_support::expect_successes(
      server_, cases, [&](const std::string& path) { return source(path).get_vendor(); });
}

TEST_F(HttpVendorSourceTest, StatusAndBodyFailures) {
  // Index 1 lies just after the opening bracket, so the broken branch, with two of its five
  // members, comes before two valid ones that must not rescue the call. The single object is a
  // complete branch, so only the lack of an array around it can fail.
  const std::vector<test_support::FailureCase<Kind>> cases = {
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

// Tells the typed contract suite how to drive this source; fetch gives get_vendor() a name that
// does not depend on the endpoint. A mailto URI has no hierarchy, so a relative path cannot be
// resolved against it.
struct VendorEndpoint {
  using Source = HttpVendorSource;
  using Error = VendorError;
  static constexpr const char* path = kPath;
  static constexpr const char* target = "/api/vendor-branch";
  static constexpr const char* subject = "Vendor";
  static constexpr const char* opaque_base_uri = "mailto:vendors@example.com";
  static constexpr const char* answer = kTwoBranches;
  static auto fetch(const Source& source) { return source.get_vendor(); }
};

}  // namespace
}  // namespace valmora::vendor_api

namespace valmora::test_support {
// The macro takes the suite by its unqualified name, hence the reopened namespace.
INSTANTIATE_TYPED_TEST_SUITE_P(Vendor, HttpSourceContractTest, vendor_api::VendorEndpoint);
}  // namespace valmora::test_support
