/*
 * Checks at compile time which error types offer invalid_query(), and at run time the exact text
 * message() builds for each kind. Two text structs with the same subject differ only in
 * checks_queries, so a difference in what their errors offer comes from that flag alone.
 */
#include "valmora/base/source_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace valmora {
namespace {

struct ThingTexts {
  static constexpr std::string_view subject = "Thing";
};
struct QueriedThingTexts {
  static constexpr std::string_view subject = "Thing";
  static constexpr bool checks_queries = true;
};
using ThingError = SourceError<ThingTexts>;
using QueriedThingError = SourceError<QueriedThingTexts>;

// Only a library whose texts name an invalid query can report one.
template <class Error>
concept ReportsInvalidQueries = requires {
  Error::invalid_query(std::string());
};
// Without checks_queries, the requires clause on invalid_query() is unmet, which makes the concept
// false instead of stopping the build.
static_assert(!ReportsInvalidQueries<ThingError>);
static_assert(ReportsInvalidQueries<QueriedThingError>);

TEST(SourceErrorTest, MessagePutsTheKindsTextBeforeTheDetail) {
  struct Case {
    QueriedThingError error;
    std::string message;
  };
  // The table needs the querying type, as only it can build all four kinds. An empty detail still
  // leaves the colon and space.
  const std::vector<Case> cases = {
      {QueriedThingError::not_found(), "Thing not found"},
      {QueriedThingError::invalid_query("ids cannot be empty"),
       "Thing query is invalid: ids cannot be empty"},
      {QueriedThingError::invalid_response("bad body"), "Thing response is invalid: bad body"},
      {QueriedThingError::source_unavailable(""), "Thing source is unavailable: "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
  }
  EXPECT_EQ(ThingError::source_unavailable("no route").message(),
            "Thing source is unavailable: no route");
  // The defaulted equality also compares error_status, which is empty on both sides here.
  EXPECT_EQ(ThingError::not_found(), (ThingError{ThingError::Kind::NotFound, ""}));
  // "not found" is the whole message, whatever detail the error holds.
  EXPECT_EQ((ThingError{ThingError::Kind::NotFound, "ignored"}).message(), "Thing not found");
}

}  // namespace
}  // namespace valmora
