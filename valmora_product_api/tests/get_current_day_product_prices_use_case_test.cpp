/*
 * Checks that the current-day price use case passes the query to its source and the source's
 * outcome back to the caller without altering either. A scripted source returns a preset outcome
 * and logs the queries it gets, so both sides of the call can be compared. Compile-time checks pin
 * which source shapes the concept accepts, and the last test runs the use case over the HTTP
 * source against a stub server.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/handed_through.hpp"
#include "api/test_web_client.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/product_api/adapters/out/http/product_price.hpp"
#include "valmora/product_api/application/get_current_day_product_prices_use_case.hpp"

namespace valmora::product_api {
namespace {

using Outcome = Result<CurrentDayProductPricesPage, ProductPriceError>;

// Gives a fixed outcome and keeps the queries it was asked.
struct ScriptedSource {
  Outcome outcome;
  // Held by pointer so the const method below can still append, and so copies of the source write
  // to one list.
  std::shared_ptr<std::vector<ProductPricesCurrentDayQuery>> asked =
      std::make_shared<std::vector<ProductPricesCurrentDayQuery>>();

  Outcome get_current_day_product_prices(ProductPricesCurrentDayQuery query) const {
    asked->push_back(std::move(query));
    return outcome;
  }
};

// Fails the concept because it returns the bare page, which has no room for an error.
struct WrongReturnSource {
  CurrentDayProductPricesPage get_current_day_product_prices(ProductPricesCurrentDayQuery) const;
};
// Differs from ScriptedSource's signature only in the absent const, so the concept must require a
// call on a const source.
struct MutatingSource {
  Outcome get_current_day_product_prices(ProductPricesCurrentDayQuery);
};

static_assert(ProductPriceSource<ScriptedSource>);
static_assert(ProductPriceSource<HttpProductPriceSource>);
static_assert(!ProductPriceSource<WrongReturnSource>);
static_assert(!ProductPriceSource<MutatingSource>);

TEST(GetCurrentDayProductPricesUseCaseTest, HandsTheQueryAndTheOutcomeThroughUnchanged) {
  CurrentDayProductPricesPage page;
  page.page = 4;
  page.count = 1;
  page.content.resize(1);
  page.content[0].product_key = "p-9";

  // An empty branch list passes too: refusing it is the source's business.
  const std::vector<ProductPricesCurrentDayQuery> queries = {
      ProductPricesCurrentDayQuery::builder().branch_ids({"1", "2"}).order_by("name").build(),
      ProductPricesCurrentDayQuery{},
  };
  const std::vector<Outcome> outcomes = {
      page,
      fail(ProductPriceError::not_found()),
      fail(ProductPriceError::invalid_query("branch_ids cannot be empty")),
      fail(ProductPriceError::invalid_response("error decoding response body for url (u)")),
      fail(ProductPriceError::source_unavailable("error sending request for url (u)")),
  };
  for (const ProductPricesCurrentDayQuery& query : queries) {
    for (const Outcome& outcome : outcomes) {
      // Built anew for each pair; otherwise the list would also hold the queries of earlier rounds
      // and the one-element comparison would fail.
      const ScriptedSource source{outcome};
      const GetCurrentDayProductPricesUseCase use_case(source);
      test_support::expect_same_outcome(use_case.execute(query), outcome);
      // The copy in the use case shares the list.
      EXPECT_EQ(*source.asked, std::vector<ProductPricesCurrentDayQuery>{query});
    }
  }
}

TEST(GetCurrentDayProductPricesUseCaseTest, RunsOverTheHttpSource) {
  test_support::StubHttpServer server;
  ASSERT_TRUE(server.ok());
  server.answer({200, R"({"page":0,"size":1,"count":0,"content":[]})"});
  const GetCurrentDayProductPricesUseCase use_case(HttpProductPriceSource(
      test_support::make_web_client(server.base_uri()), "api/product-prices/current-day"));

  const auto result =
      use_case.execute(ProductPricesCurrentDayQuery::builder().branch_ids({"5"}).build());
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(result.value().size, 1U);
  // Only branchIds was set, so the fields left unset must add no parameter.
  EXPECT_EQ(server.targets(),
            std::vector<std::string>{"/api/product-prices/current-day?branchIds=5"});
}

}  // namespace
}  // namespace valmora::product_api
