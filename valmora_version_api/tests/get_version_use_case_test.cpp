/*
 * Checks that the use case returns whatever its source returns, first over a scripted source and
 * then over the real HTTP source with a stub server behind it. The static assertions pin at
 * compile time which types count as a version source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handed_through.hpp"
#include "api/test_web_client.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/version_api/adapters/http/http_version_source.hpp"
#include "valmora/version_api/application/get_version_use_case.hpp"

namespace valmora::version_api {
namespace {

using Outcome = Result<Version, VersionError>;

// Gives a fixed outcome and counts how often it was asked.
struct ScriptedSource : test_support::CountingScript<Outcome> {
  Outcome get_version() const { return answer(); }
};

struct WrongReturnSource {
  std::string get_version() const;
};
// Differs from an accepted source only in the missing const, so the assertion below shows that a
// source must be callable through a const object.
struct MutatingSource {
  Outcome get_version();
};

static_assert(VersionSource<ScriptedSource>);
static_assert(VersionSource<HttpVersionSource>);
static_assert(!VersionSource<WrongReturnSource>);
static_assert(!VersionSource<MutatingSource>);

TEST(GetVersionUseCaseTest, HandsTheOutcomeThroughUnchanged) {
  // Both result arms are covered; the empty version must stay a success and not turn into an
  // error.
  const std::vector<Outcome> outcomes = {
      Version{"1.2.3"},
      Version{""},
      fail(VersionError::not_found()),
      fail(VersionError::invalid_response("error decoding response body for url (u)")),
      fail(VersionError::source_unavailable("error sending request for url (u)")),
  };
  test_support::expect_outcomes_handed_through<GetVersionUseCase<ScriptedSource>, ScriptedSource>(
      outcomes);
}

TEST(GetVersionUseCaseTest, RunsOverTheHttpSource) {
  test_support::StubHttpServer server;
  ASSERT_TRUE(server.ok());
  server.answer({200, R"({"version":"7.0"})"});
  const GetVersionUseCase use_case(
      HttpVersionSource(test_support::make_web_client(server.base_uri()), "api/version"));

  const auto result = use_case.execute();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(to_string(result.value()), "7.0");
  // Comparing the whole list also proves that one execute sends exactly one request.
  EXPECT_EQ(server.targets(), std::vector<std::string>{"/api/version"});
}

}  // namespace
}  // namespace valmora::version_api
