/*
 * Runs the HTTP price source against a stub server and checks what it sends, what it decodes and
 * how its failures read. A test usually sets the server's answer first, calls the fixture's source
 * with a query, then looks at the result and at the request targets the server has recorded.
 * Shared contract tests are instantiated at the end with the constants and the fetch call of this
 * endpoint.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/source_checks.hpp"
#include "api/source_contract_tests.hpp"
#include "api/stubbed_source_test.hpp"
#include "api/test_web_client.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/product_api/adapters/out/http/product_price.hpp"

namespace valmora::product_api {
namespace {

using test_support::make_web_client;
using test_support::StubAnswer;
using Kind = ProductPriceError::Kind;

// A named array, because it is also a template argument of the fixture below: neither a string
// literal nor a pointer to one may be passed there.
constexpr char kPath[] = "api/product-prices/current-day";
// What usual_query must arrive as. The ids 12 and 34 are joined into one value, so their comma is
// escaped as %2C.
constexpr const char* kTarget =
    "/api/product-prices/current-day?branchIds=12%2C34&sortOrder=asc&page=0&size=20";
constexpr const char* kEmptyPage = R"({"page":0,"size":20,"count":0,"content":[]})";

ProductPricesCurrentDayQuery usual_query() {
  return ProductPricesCurrentDayQuery::builder()
      .branch_ids({"12", "34"})
      .sort_order(SortOrder::Asc)
      .page(0)
      .size(20)
      .build();
}

using HttpProductPriceSourceTest = test_support::StubbedSourceTest<HttpProductPriceSource, kPath>;

// Compares the whole request target, so a change in the order, the escaping or the set of
// parameters shows up here.
TEST_F(HttpProductPriceSourceTest, SendsTheQueryFormEncodedAfterThePath) {
  struct Case {
    const char* name;
    std::string path;
    ProductPricesCurrentDayQuery query;
    std::string target;
  };
  // In the case with every field the builder is called in exactly the reverse of the expected
  // order, which shows that the query and not the caller fixes it. An order_by set to empty text
  // is sent as orderBy=, while one never set is left out, and the repeated branch 7 is kept. The
  // literal "Wien-S\xC3\xBC" is split before its d, because d is a hex digit and would be taken
  // into the escape.
  const std::vector<Case> cases = {
      {"the usual query", kPath, usual_query(), kTarget},
      {"a blank becomes +", kPath,
       ProductPricesCurrentDayQuery::builder().branch_ids({"north 1", "12"}).build(),
       "/api/product-prices/current-day?branchIds=north+1%2C12"},
      {"& inside a value is escaped", kPath,
       ProductPricesCurrentDayQuery::builder().branch_ids({"12"}).order_by("price&x=1").build(),
       "/api/product-prices/current-day?branchIds=12&orderBy=price%26x%3D1"},
      {"UTF-8 travels as percent bytes", kPath,
       ProductPricesCurrentDayQuery::builder()
           .branch_ids({"Wien-S\xC3\xBC"
                        "d"})
           .build(),
       "/api/product-prices/current-day?branchIds=Wien-S%C3%BCd"},
      {"every field, in the fixed order", kPath,
       ProductPricesCurrentDayQuery::builder()
           .size(50)
           .page(2)
           .group_by_vendor(false)
           .category_id(18446744073709551615ULL)
           .only_in_my_branches(true)
           .sort_order(SortOrder::Desc)
           .order_by("")
           .branch_ids({"7", "7"})
           .build(),
       "/api/product-prices/current-day?branchIds=7%2C7&orderBy=&sortOrder=desc"
       "&onlyInMyBranches=true&categoryId=18446744073709551615&groupByVendor=false&page=2"
       "&size=50"},
      {"a path with its own query keeps it", "api/product-prices/current-day?region=north",
       usual_query(),
       "/api/product-prices/current-day?region=north&branchIds=12%2C34&sortOrder=asc&page=0"
       "&size=20"},
      {"an absolute path replaces the base path", "/v2/prices", usual_query(),
       "/v2/prices?branchIds=12%2C34&sortOrder=asc&page=0&size=20"},
  };
  // Set once for the whole loop: the cases differ in the request, not in the answer.
  server_.answer({200, kEmptyPage});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's list grows from case to case, so each case is measured from its own starting
    // count.
    const std::size_t sent_before = server_.targets().size();
    const auto result = source(c.path).get_current_day_product_prices(c.query);
    EXPECT_TRUE(result.has_value()) << result.error().message();
    test_support::expect_one_more_request(server_, sent_before, c.target);
  }
}

TEST_F(HttpProductPriceSourceTest, DecodesThePageOfAnyStatusBelow400) {
  // The member next is unknown to the page and nested, so it has to be skipped as a whole.
  // packageSize arrives as the integer 1 and must come out as 1.0, and what the body leaves out
  // must stay unset in the expected page.
  const std::string body = R"({"page":3,"size":20,"count":1,"next":{"skip":[1,{"a":null}]},
    "content":[{"productKey":"p-1","ean":"9001","internalId":"i-1","companyId":"c-1",
      "reportDate":"2024-05-01","productDetails":{"productName":"Milk","packageSize":1,
      "countrySpecifications":{"origin":["AT"]}},
      "prices":[{"branchId":"12","price":1.49},{"branchId":"34","promoPrice":-0.5}]}]})";
  CurrentDayProductPricesPage expected;
  expected.page = 3;
  expected.size = 20;
  expected.count = 1;
  CurrentDayProductPriceItem item;
  item.product_key = "p-1";
  item.ean = "9001";
  item.internal_id = "i-1";
  item.company_id = "c-1";
  item.report_date = "2024-05-01";
  item.product_details.product_name = "Milk";
  item.product_details.package_size = 1.0;
  item.product_details.country_specifications.origin = {"AT"};
  item.prices.resize(2);
  item.prices[0].branch_id = "12";
  item.prices[0].price = 1.49;
  item.prices[1].branch_id = "34";
  item.prices[1].promo_price = -0.5;
  expected.content.push_back(item);

  for (const int status : {200, 203, 299, 302}) {
    SCOPED_TRACE(status);
    server_.answer({status, body});  // the 302 has no Location, so it is the final answer
    const auto result = source().get_current_day_product_prices(usual_query());
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result.value(), expected);
  }
}

// The status is 200 in each case, so the failure comes from the body alone. The body that is cut
// off is not JSON either, yet the message must name the broken transfer and not the decoding. The
// {url} in a text stands for the url handed to expect_failures.
TEST_F(HttpProductPriceSourceTest, StatusAndBodyFailures) {
  const std::vector<test_support::FailureCase<Kind>> cases = {
      {"200 whose undecodable body breaks off", StubAnswer(200, "{not a page at all").cut(),
       Kind::InvalidResponse,
       "Product prices response is invalid: request or response body error for url ({url})"},
      {"200 with an empty JSON array",
       {200, "[]"},
       Kind::InvalidResponse,
       "Product prices response is invalid: error decoding response body for url ({url})"},
      {"200 with a page lacking count",
       {200, R"({"page":0,"size":20,"content":[]})"},
       Kind::InvalidResponse,
       "Product prices response is invalid: error decoding response body for url ({url})"},
  };
  test_support::expect_failures(server_, cases, server_.url(kTarget), [&] {
    return source().get_current_day_product_prices(usual_query());
  });
}

TEST_F(HttpProductPriceSourceTest, FailuresAfterARedirectNameTheFinalUrl) {
  server_.answer(
      StubAnswer(302, "", "text/plain").with_header("Location", "/moved/prices?from=old"));
  // Registered by the path alone, although the request that follows the redirect also carries
  // ?from=old.
  server_.answer_at("/moved/prices", {503, ""});
  const auto result = source().get_current_day_product_prices(usual_query());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(),
            "Product prices source is unavailable: HTTP status server error (503 Service "
            "Unavailable) for url (" +
                server_.url("/moved/prices?from=old") + ")");
  // The redirect's target replaces the query as well: the second request has none of the first
  // one's parameters.
  EXPECT_EQ(server_.targets(), (std::vector<std::string>{kTarget, "/moved/prices?from=old"}));
}

TEST_F(HttpProductPriceSourceTest, EmptyBranchListIsRefusedBeforeAnythingIsSent) {
  const ProductPricesCurrentDayQuery query = ProductPricesCurrentDayQuery::builder()
                                                 .branch_ids(std::vector<std::string>{})
                                                 .page(0)
                                                 .build();
  const std::vector<HttpProductPriceSource> sources = {
      source(),
      // The refusal comes first even where the path could not be resolved.
      HttpProductPriceSource(make_web_client("mailto:prices@example.com"), kPath),
  };
  for (const HttpProductPriceSource& s : sources) {
    const auto result = s.get_current_day_product_prices(query);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Kind::InvalidQuery);
    EXPECT_EQ(result.error().message(),
              "Product prices query is invalid: branch_ids cannot be empty");
  }
  // The list covers the whole test, so neither source may have sent a request.
  EXPECT_TRUE(server_.targets().empty());
}

// Tells the shared contract tests how to reach this source: its types, the target and answer to
// expect, the subject that opens its messages, and a call that fetches with the usual query.
struct ProductPricesEndpoint {
  using Source = HttpProductPriceSource;
  using Error = ProductPriceError;
  static constexpr const char* path = kPath;
  static constexpr const char* target = kTarget;
  static constexpr const char* subject = "Product prices";
  // A mailto URI has no hierarchy of path segments, so a relative path such as kPath cannot be
  // resolved against it.
  static constexpr const char* opaque_base_uri = "mailto:prices@example.com";
  static constexpr const char* answer = kEmptyPage;
  static auto fetch(const Source& source) {
    return source.get_current_day_product_prices(usual_query());
  }
};

}  // namespace
}  // namespace valmora::product_api

namespace valmora::test_support {
// Stands in the namespace of the test suite, since the macro refers to names that the suite's
// registration declared there. The endpoint type can still be named, as its unnamed namespace is
// in the same translation unit.
INSTANTIATE_TYPED_TEST_SUITE_P(ProductPrices, HttpSourceContractTest,
                               product_api::ProductPricesEndpoint);
}  // namespace valmora::test_support
