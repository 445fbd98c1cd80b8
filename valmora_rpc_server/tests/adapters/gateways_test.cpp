// The gateways over the real HTTP sources, against a stand-in of the remote
// API on 127.0.0.1: what each hands to the application, value or text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/test_web_client.hpp"
#include "api/with_url.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/product_api/adapters/out/http/product_price.hpp"
#include "valmora/product_api/application/get_current_day_product_prices_use_case.hpp"
#include "valmora/product_api/domain/product_price_item_fields.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/rpc_server/adapters/product_prices_api_gateway.hpp"
#include "valmora/rpc_server/adapters/vendor_gateway.hpp"
#include "valmora/rpc_server/adapters/version_api_gateway.hpp"
#include "valmora/rpc_server/ports/product_prices_gateway.hpp"
#include "valmora/rpc_server/ports/vendor_gateway.hpp"
#include "valmora/rpc_server/ports/version_gateway.hpp"
#include "valmora/vendor_api/adapters/http/http_vendor_source.hpp"
#include "valmora/vendor_api/application/get_vendors_use_case.hpp"
#include "valmora/version_api/adapters/http/http_version_source.hpp"
#include "valmora/version_api/application/get_version_use_case.hpp"

namespace valmora::rpc_server::adapters {
namespace {

using product_api::GetCurrentDayProductPricesUseCase;
using product_api::HttpProductPriceSource;
using product_api::ProductPricesCurrentDayQuery;
using test_support::make_web_client;
using test_support::StubAnswer;
using test_support::StubHttpServer;
using test_support::with_url;
using vendor_api::GetVendorsUseCase;
using vendor_api::HttpVendorSource;
using vendor_api::Vendor;
using version_api::GetVersionUseCase;
using version_api::HttpVersionSource;

using Version = VersionApiGateway<GetVersionUseCase<HttpVersionSource>>;
using Vendors = VendorApiGateway<GetVendorsUseCase<HttpVendorSource>>;
using Prices = ProductPricesApiGateway<GetCurrentDayProductPricesUseCase<HttpProductPriceSource>>;

// Checked while compiling: a gateway that no longer meets what its port requires stops the build
// before a test can run.
static_assert(ports::VersionGateway<Version>);
static_assert(ports::VendorGateway<Vendors>);
static_assert(ports::ProductPricesGateway<Prices>);

// GoogleTest builds a new fixture for each test, so each one gets its own server and starts with
// no recorded requests. The helpers build a new gateway at each call, while the server and its
// current answer are shared through server_.
class GatewaysTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without a working
  // server.
  void SetUp() override { ASSERT_TRUE(server_.ok()); }

  // The template arguments of the use case are deduced from the source, and the result has to
  // match the alias above. The path has no leading slash and is resolved against the server's base
  // address.
  Version version() const {
    return Version(GetVersionUseCase(HttpVersionSource(web(), "api/version")));
  }
  Vendors vendors() const {
    return Vendors(GetVendorsUseCase(HttpVendorSource(web(), "api/vendor-branch")));
  }
  Prices prices() const {
    return Prices(GetCurrentDayProductPricesUseCase(
        HttpProductPriceSource(web(), "api/product-prices/current-day")));
  }
  web_client::WebClient web() const { return make_web_client(server_.base_uri()); }

  StubHttpServer server_;
};

// A 404 gives its own short message even though the body holds a usable version, while a 503 and
// an unreadable body name the address. An empty version is a value and not a failure, and the
// reply may be an object with extra members or an array.
TEST_F(GatewaysTest, VersionIsItsTextOrTheErrorMessage) {
  struct Case {
    const char* name;
    StubAnswer answer;
    // Value and error are both strings, so the error rows need fail() to land on the right side.
    Result<std::string, std::string> expected;
  };
  const std::string url = server_.url("/api/version");
  const std::vector<Case> cases = {
      {"version and more", {200, R"({"build":7,"version":"1.2.3"})"}, std::string("1.2.3")},
      {"empty version", {200, R"([""])"}, std::string()},
      {"404", {404, R"({"version":"1.2.3"})"}, fail(std::string("Version not found"))},
      {"503",
       {503, "busy", "text/plain"},
       fail(with_url("Version source is unavailable: HTTP status server error (503 Service "
                     "Unavailable) for url ({url})",
                     url))},
      {"version null",
       {200, R"({"version":null})"},
       fail(with_url("Version response is invalid: error decoding response body for url ({url})",
                     url))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer(c.answer);
    // The gateway is a temporary that lives until the end of this statement, so the wait belongs
    // in the same expression.
    const auto got = version().fetch_version().wait();
    // Fatal, because the branch below reads the expected value or error according to what was got.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got.value(), c.expected.value());
    } else {
      EXPECT_EQ(got.error(), c.expected.error());
    }
  }
}

// Runs three answers in turn against one server: an empty list, which is a success, a mixed list
// and a failure.
TEST_F(GatewaysTest, VendorsComeAsListedOrAsTheErrorMessage) {
  const std::string url = server_.url("/api/vendor-branch");
  server_.answer({200, "[]"});
  const auto none = vendors().fetch_vendor().wait();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // Neither sorted nor merged: the order and the duplicate stay.
  server_.answer({200, R"([
    {"branchId":"b2","branchName":"Two","address":{"city":"C","streetNumber":"S 2"},
     "companyId":"c","location":{"lat":1,"lng":2.5}},
    ["b1","One",["C","S 1"],"c",[3,4]],
    {"branchId":"b2","branchName":"Two again","address":{"city":"C","streetNumber":"S 2"},
     "companyId":"c","location":{"lat":1,"lng":2.5}}])"});
  const auto listed = vendors().fetch_vendor().wait();
  ASSERT_TRUE(listed);
  std::vector<std::string> names;
  // Id and name are joined because two vendors share the id b2; the name shows that both were kept
  // and which came first.
  for (const Vendor& vendor : *listed) names.push_back(vendor.branch_id + " " + vendor.branch_name);
  EXPECT_EQ(names, (std::vector<std::string>{"b2 Two", "b1 One", "b2 Two again"}));

  server_.answer({502, ""});
  const auto failed = vendors().fetch_vendor().wait();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            with_url("Vendor source is unavailable: HTTP status server error (502 Bad Gateway) "
                     "for url ({url})",
                     url));
}

// The page comes as its answer text: the bytes that writing the page
// decoded from the body gives.
TEST_F(GatewaysTest, PricesComeAsTheirTextOrAsTheErrorMessage) {
  // An empty list of branches still builds a query here; it is refused later, by the call that
  // uses it.
  const auto query = [](std::vector<std::string> branches) {
    return ProductPricesCurrentDayQuery::builder().branch_ids(std::move(branches)).build();
  };
  // The expected text comes from decoding the body and writing it again, so the order of members
  // and the array form used in a body do not matter to the comparison.
  const auto written = [](std::string_view body) {
    std::string text;
    json::write_record(text, product_api::decode_current_day_product_prices_page(body).value());
    return text;
  };
  // The count of 99 contradicts the empty content on purpose: items follows the content, and so
  // must be 0.
  const std::string empty = R"({"page":3,"size":1,"count":99,"content":[]})";
  server_.answer({200, empty});
  const auto none = prices().get_current_day_product_prices(query({"12"}));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->joined(), written(empty));
  EXPECT_EQ(none->items, 0U);

  // The second item is in array form and leaves out its prices, yet it still counts towards the
  // two items.
  const std::string two = R"({"count":2,"size":20,"page":0,"content":[
    {"productKey":"k1","ean":"400","internalId":"i1","companyId":"c1","reportDate":"2024-05-01",
     "productDetails":{"productName":"Milk","countrySpecifications":[]},
     "prices":[{"branchId":"b1","price":1.25}]},
    ["k2","401","i2","c1","2024-05-01",{"productName":"Tea","countrySpecifications":[]}]]})";
  server_.answer({200, two});
  // Goes through the fetch call and its wait, where the other price requests here use the direct
  // call; both must give the same kind of page.
  const auto listed = prices().fetch_current_day_product_prices(query({"12"})).wait();
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->joined(), written(two));
  EXPECT_EQ(listed->items, 2U);

  // Named item fields reach the reading of the text: each item keeps them.
  server_.answer({200, two});
  ProductPricesCurrentDayQuery trimmed = query({"12"});
  trimmed.item_fields = product_api::select_item_fields(std::vector<std::string>{"ean"}).value();
  const auto eans = prices().get_current_day_product_prices(trimmed);
  ASSERT_TRUE(eans);
  EXPECT_EQ(eans->items, 2U);
  // Looks for the content alone, since the rest of the page is not under test. Both items shrink
  // to their ean, whether they came as an object or as an array.
  EXPECT_NE(eans->joined().find(R"([{"ean":"400"},{"ean":"401"}])"), std::string::npos)
      << eans->joined();

  // The same shape as the empty page above but without its count, which makes the whole page
  // invalid.
  server_.answer({200, R"({"page":0,"size":20,"content":[]})"});
  const auto invalid = prices().get_current_day_product_prices(query({"12"}));
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(),
            "Product prices response is invalid: error decoding response body for url (" +
                server_.url("/api/product-prices/current-day?branchIds=12") + ")");

  // Only a direct call can get this far with no branch; nothing is sent.
  const auto refused = prices().get_current_day_product_prices(query({}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Product prices query is invalid: branch_ids cannot be empty");
  // Four requests were answered: the empty page, the full page, the trimmed one and the invalid
  // one. A fifth target would mean that the refused query had been sent.
  EXPECT_EQ(server_.targets().size(), 4U);
}

}  // namespace
}  // namespace valmora::rpc_server::adapters
