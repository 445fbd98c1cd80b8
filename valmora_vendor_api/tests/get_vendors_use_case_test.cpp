/*
 * Checks that the vendor use case adds nothing of its own: scripted outcomes must come out as they
 * went in, and an error from a real HTTP source must still arrive with its full message. Static
 * checks pin down which types the VendorSource concept accepts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handed_through.hpp"
#include "api/test_web_client.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/vendor_api/adapters/http/http_vendor_source.hpp"
#include "valmora/vendor_api/application/get_vendors_use_case.hpp"

namespace valmora::vendor_api {
namespace {

using Outcome = Result<std::vector<Vendor>, VendorError>;

// Gives a fixed outcome and counts how often it was asked.
struct ScriptedSource : test_support::CountingScript<Outcome> {
  Outcome get_vendor() const { return answer(); }
};

// Needs no definition, since the concept only looks at the type of the call. A bare vector cannot
// carry an error, so it must not match.
struct WrongReturnSource {
  std::vector<Vendor> get_vendor() const;
};
// Refused because the concept calls get_vendor on a const source.
struct MutatingSource {
  Outcome get_vendor();
};

static_assert(VendorSource<ScriptedSource>);
static_assert(VendorSource<HttpVendorSource>);
static_assert(!VendorSource<WrongReturnSource>);
static_assert(!VendorSource<MutatingSource>);

TEST(GetVendorsUseCaseTest, HandsTheOutcomeThroughUnchanged) {
  const std::vector<Outcome> outcomes = {
      std::vector<Vendor>{{"1", "A", {"C", "S 1"}, "9", {1.5, -2.5}}, {"2", "B", {}, "9", {}}},
      std::vector<Vendor>{},  // empty stays a success, not "not found"
      fail(VendorError::not_found()),
      fail(VendorError::invalid_response("error decoding response body for url (u)")),
      fail(VendorError::source_unavailable("error sending request for url (u)")),
  };
  test_support::expect_outcomes_handed_through<GetVendorsUseCase<ScriptedSource>, ScriptedSource>(
      outcomes);
}

TEST(GetVendorsUseCaseTest, RunsOverTheHttpSource) {
  test_support::StubHttpServer server;
  ASSERT_TRUE(server.ok());
  server.answer({503, ""});
  const GetVendorsUseCase use_case(
      HttpVendorSource(test_support::make_web_client(server.base_uri()), "api/vendor-branch"));

  // The 503 alone decides the kind: its empty body must not turn up as a decoding error.
  const auto result = use_case.execute();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(),
            "Vendor source is unavailable: HTTP status server error (503 Service Unavailable) for "
            "url (" +
                server.url("/api/vendor-branch") + ")");
}

}  // namespace
}  // namespace valmora::vendor_api
