/*
 * These tests run one JSON request line at a time through the decoder, an application built over
 * recording gateways, and the encoder, then compare the whole response line with an expected text.
 * The gateways answer at once from prepared results and log their calls and price queries into a
 * Recording, so a test can tell a request refused by the application from one answered by a
 * gateway. Static assertions check which calls the builder stages offer. The application holds
 * gateways that point at the Recording, so the Recording has to be created first and read after
 * the request was handled.
 */
#include "valmora/rpc_server/application/rpc_application.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "product_price_value_tree.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_price_item_fields.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"
#include "valmora/rpc_server/ports/rpc_request_handler.hpp"

namespace valmora::rpc_server::application {
namespace {

using product_api::CurrentDayProductPricesPage;
using product_api::ProductPricesCurrentDayQuery;
using product_api::SortOrder;
using vendor_api::Vendor;

// What the gateways were asked, in call order.
struct Recording {
  // One entry for each fetch: "version", "vendor" or "product_prices". An empty list after a
  // request proves that it was answered without asking a gateway.
  std::vector<std::string> calls;
  // Filled by the prices gateway alone, once for each "product_prices" entry in `calls`, so both
  // lists agree on the number of price fetches.
  std::vector<ProductPricesCurrentDayQuery> queries;
};

// What the gateways answer.
struct Answers {
  // All three defaults are successes, so a case names just the answer it changes. With `.answers =
  // {.version = fail(...)}` the vendors and the page keep the values below.
  Result<std::string, std::string> version = std::string("1.2.3");
  // The quotes in the branch name force escaping in the response, and 15.0 must come out as
  // `15.0`, not `15`. The expected vendor.get line depends on each of these values, so change them
  // together.
  Result<std::vector<Vendor>, std::string> vendors =
      std::vector<Vendor>{Vendor{.branch_id = "b1",
                                 .branch_name = "Main \"Street\"",
                                 .address = {.city = "Graz", .street_number = "Hauptplatz 1"},
                                 .company_id = "c7",
                                 .location = {.lat = 47.5, .lng = 15.0}}};
  // These numbers differ from what the queries ask for. Request 20 asks for size 5 and a page of
  // 18446744073709551615, yet its response has page 0 and size 20, which shows that the result
  // comes from the gateway's answer and not from the query.
  Result<CurrentDayProductPricesPage, std::string> page =
      CurrentDayProductPricesPage{.page = 0, .size = 20, .count = 0, .content = {}};
};

// The recording is held by pointer, so the const fetch method can still append to it, and copies
// or moves of the gateway made on the way through the builder all log to the same place. The
// pointer doesn't own the recording, which must outlive the application.
struct RecordingVersionGateway {
  Recording* recording;
  Result<std::string, std::string> answer;
  // Logs before it answers, so a fetch that fails is recorded too: request 5 expects both the
  // error response and the call "version".
  ports::VersionFetch fetch_version() const {
    recording->calls.emplace_back("version");
    return ports::VersionFetch::ready(answer);
  }
};

// Works like the version gateway, with the vendor list as its answer. An empty list is still a
// success and gives `"vendors":[]`, while a failed Result gives an error response with code
// -32000.
struct RecordingVendorGateway {
  Recording* recording;
  Result<std::vector<Vendor>, std::string> answer;
  ports::VendorFetch fetch_vendor() const {
    recording->calls.emplace_back("vendor");
    return ports::VendorFetch::ready(answer);
  }
};

// The page's answer text as the gateway holds it: what writing the page
// gives, cut into pieces of a few bytes, so that the answer shows them
// joined in order.
product_api::CurrentDayProductPricesPageText page_text(const CurrentDayProductPricesPage& page) {
  // The page is first written whole and then cut, so the joined pieces must equal this string byte
  // for byte.
  std::string whole;
  json::write_record(whole, page);
  product_api::CurrentDayProductPricesPageText text;
  constexpr std::size_t kPieceSize = 7;
  // Cuts at fixed byte offsets without regard to JSON tokens, so a name or a number may be split
  // between two pieces. substr() shortens the last piece by itself: the default empty page takes
  // 43 bytes, which gives six pieces of 7 bytes and a last one of 1 byte.
  for (std::size_t at = 0; at < whole.size(); at += kPieceSize) {
    text.pieces.push_back(whole.substr(at, kPieceSize));
  }
  // Counts the items really present in this page, which is not the page's own `count` member. The
  // page in WrapsAFullPageInItsJsonForm has a count of 7 but holds one item, so `items` is 1
  // there.
  text.items = page.content.size();
  return text;
}

// Takes its answer as a page record but hands it out as text pieces, so the cases can state a page
// in plain fields while the application receives the form that the port asks for.
struct RecordingProductPricesGateway {
  Recording* recording;
  Result<CurrentDayProductPricesPage, std::string> answer;
  ports::ProductPricesFetch fetch_current_day_product_prices(
      const ProductPricesCurrentDayQuery& query) const {
    recording->calls.emplace_back("product_prices");
    // Keeps a copy of the query, since the reference is only good for the duration of the call and
    // the tests compare the query after the application has answered.
    recording->queries.push_back(query);
    // The error has to be wrapped anew, because the stored Result carries a page record and the
    // fetch result carries page text. This check must also come before value(), which has no page
    // to give when the answer is a failure.
    if (!answer) return ports::ProductPricesFetch::ready(fail(answer.error()));
    return ports::ProductPricesFetch::ready(page_text(answer.value()));
  }
};

// Gives the gateways in the order that the builder's stages demand: version, vendor, product
// prices. The answers are copied into the gateways, so `answers` may be a temporary, as in
// `make_application(recording, Answers{})`. The recording is passed on by address and has to live
// as long as the returned application.
auto make_application(Recording& recording, const Answers& answers) {
  return RpcApplication<>::builder()
      .version_gateway(RecordingVersionGateway{&recording, answers.version})
      .vendor_gateway(RecordingVendorGateway{&recording, answers.vendors})
      .product_prices_gateway(RecordingProductPricesGateway{&recording, answers.page})
      .build();
}

// Evaluated on types alone: decltype and declval never run make_application(), so no recording is
// needed. It ties the built application to the handler concept, and a mismatch shows up here
// instead of inside a test body.
static_assert(ports::RpcRequestHandler<decltype(make_application(std::declval<Recording&>(),
                                                                 std::declval<const Answers&>()))>);

// The stages refuse what they must not offer (the compile checks show the
// same through whole translation units).
template <class Builder>
concept Buildable = requires(Builder builder) {
  // The builder is used as an rvalue, the way a chained call uses it. The concept is false only if
  // the call itself is ill-formed. An error inside the body of build() would stop the compilation,
  // so a stage has to refuse through its declaration for the checks below to work.
  std::move(builder).build();
};
// Asks with the gateway type used by the tests, so a false answer speaks of the stage and not of
// an unsuitable gateway.
template <class Builder>
concept TakesVersionGateway = requires(Builder builder, RecordingVersionGateway gateway) {
  std::move(builder).version_gateway(gateway);
};
// The counterpart for the second step. Together with the concept above it shows that a stage
// offers the step that is due and refuses the other one.
template <class Builder>
concept TakesVendorGateway = requires(Builder builder, RecordingVendorGateway gateway) {
  std::move(builder).vendor_gateway(gateway);
};
using EmptyStage = decltype(RpcApplication<>::builder());
using VersionStage = RpcApplicationBuilder<RecordingVersionGateway>;
using VendorStage = RpcApplicationBuilder<RecordingVersionGateway, RecordingVendorGateway>;
using CompleteStage = RpcApplicationBuilder<RecordingVersionGateway, RecordingVendorGateway,
                                            RecordingProductPricesGateway>;
// Before the first gateway is given, only the version step is open. Giving the vendor gateway
// first or building at once must not compile.
static_assert(TakesVersionGateway<EmptyStage> && !TakesVendorGateway<EmptyStage> &&
              !Buildable<EmptyStage>);
// After the version gateway the next step is the vendor gateway. A second version gateway is
// refused, so the one already given can't be replaced by accident.
static_assert(!TakesVersionGateway<VersionStage> && TakesVendorGateway<VersionStage> &&
              !Buildable<VersionStage>);
// With two of three gateways given, the stage must neither take the vendor gateway again nor
// build.
static_assert(!TakesVendorGateway<VendorStage> && !Buildable<VendorStage>);
// Only the stage that holds all three gateway types can build, and it takes no further version
// gateway.
static_assert(Buildable<CompleteStage> && !TakesVersionGateway<CompleteStage>);
// Closes the way around the steps: naming the last stage's type directly and default-constructing
// it would otherwise give a builder that never received its gateways.
static_assert(!std::is_default_constructible_v<CompleteStage>);

// One row of the table: a request line, the exact response line, and what the gateways must have
// seen in between. Rows use designated initializers, so new members need a default or every row
// has to name them, and rows must name members in the order declared here.
struct LineCase {
  // A view, which is fine for the string literals in the table. A text built at run time would
  // have to be stored elsewhere for as long as the row is used.
  std::string_view request;
  std::string_view response;
  // The gateway calls that the request makes, and the query of a prices call.
  std::vector<std::string> calls;
  // Left empty, it is a check as well: the test then demands that no query was recorded at all.
  std::optional<ProductPricesCurrentDayQuery> query = std::nullopt;
  // What the gateways hold ready for this row. Rows that don't set it get the successful defaults
  // of Answers.
  Answers answers = {};
};

// The response line that `application` gives to the request `line`.
template <class Application>
std::string answer_line(const Application& application, std::string_view line) {
  // Decoding is part of the path under test, so a row may send any line that decodes, in object or
  // positional form. Lines that don't decode are covered by the protocol tests and count as a
  // failure here.
  auto request = domain::decode_rpc_request(line);
  // EXPECT is used because ASSERT contains a plain `return;`, which doesn't compile in a function
  // that returns a string. The next line leaves by hand, and the empty string it returns then also
  // fails the caller's comparison.
  EXPECT_TRUE(request.has_value()) << "undecodable request: " << line;
  if (!request) return {};
  return domain::encode_rpc_response(application.handle_request(std::move(request).value()));
}

// The table is built on the first call and kept, so the returned reference stays valid. Rows with
// the same id probe variants of one rule: for id 10, params are left out, given as null, or cut
// off in a positional request, and all three give "Missing params". Request 20 traces a full
// query: repeated branch ids keep their order, `{"desc":null}` counts as `desc`, the largest
// 64-bit page number survives, and the unknown member `extra` is ignored.
const std::vector<LineCase>& line_cases() {
  static const std::vector<LineCase> cases = {
      // version.get
      {.request = R"({"jsonrpc":"2.0","id":1,"method":"version.get"})",
       .response = R"({"jsonrpc":"2.0","id":1,"result":{"version":"1.2.3"}})",
       .calls = {"version"}},
      {.request = R"({"id":2,"method":"version.get","params":{"x":1}})",
       .response = R"({"jsonrpc":"2.0","id":2,"result":{"version":"1.2.3"}})",
       .calls = {"version"}},
      {.request = R"([3,"version.get",[1,2]])",
       .response = R"({"jsonrpc":"2.0","id":3,"result":{"version":"1.2.3"}})",
       .calls = {"version"}},
      {.request = R"({"id":4,"method":"version.get","params":5})",
       .response = R"({"jsonrpc":"2.0","id":4,"result":{"version":"1.2.3"}})",
       .calls = {"version"}},
      {.request = R"({"id":5,"method":"version.get"})",
       .response =
           R"({"jsonrpc":"2.0","id":5,"error":{"code":-32000,"message":"Version source is unavailable: error sending request"}})",
       .calls = {"version"},
       .answers = {.version =
                       fail(std::string("Version source is unavailable: error sending request"))}},

      // Method names match exactly.
      {.request = R"({"id":7,"method":"Version.get"})",
       .response =
           R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found"}})",
       .calls = {}},
      {.request = R"({"id":7,"method":"version.get "})",
       .response =
           R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found"}})",
       .calls = {}},
      {.request = R"({"id":7,"method":" vendor.get"})",
       .response =
           R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found"}})",
       .calls = {}},
      {.request = R"({"id":7,"method":""})",
       .response =
           R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found"}})",
       .calls = {}},
      {.request = R"({"id":7,"method":"product-prices.current-day.get\u0000"})",
       .response =
           R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found"}})",
       .calls = {}},
      {.request =
           R"({"id":7,"method":"PRODUCT-PRICES.CURRENT-DAY.GET","params":{"branchIds":["1"]}})",
       .response =
           R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found"}})",
       .calls = {}},

      // vendor.get
      {.request = R"({"id":"v","method":"vendor.get","params":[1]})",
       .response =
           R"({"jsonrpc":"2.0","id":"v","result":{"vendors":[{"address":{"city":"Graz","street_number":"Hauptplatz 1"},"branch_id":"b1","branch_name":"Main \"Street\"","company_id":"c7","location":{"lat":47.5,"lng":15.0}}]}})",
       .calls = {"vendor"}},
      {.request = R"({"id":8,"method":"vendor.get"})",
       .response = R"({"jsonrpc":"2.0","id":8,"result":{"vendors":[]}})",
       .calls = {"vendor"},
       .answers = {.vendors = std::vector<Vendor>{}}},
      {.request = R"({"id":9,"method":"vendor.get"})",
       .response =
           R"({"jsonrpc":"2.0","id":9,"error":{"code":-32000,"message":"Vendor source is unavailable: 503 Service Unavailable"}})",
       .calls = {"vendor"},
       .answers = {.vendors =
                       fail(std::string("Vendor source is unavailable: 503 Service Unavailable"))}},

      // product-prices.current-day.get: the checks, in their order.
      {.request = R"({"id":10,"method":"product-prices.current-day.get"})",
       .response =
           R"({"jsonrpc":"2.0","id":10,"error":{"code":-32602,"message":"Missing params for product-prices.current-day.get"}})",
       .calls = {}},
      {.request = R"({"id":10,"method":"product-prices.current-day.get","params":null})",
       .response =
           R"({"jsonrpc":"2.0","id":10,"error":{"code":-32602,"message":"Missing params for product-prices.current-day.get"}})",
       .calls = {}},
      {.request = R"([10,"product-prices.current-day.get"])",
       .response =
           R"({"jsonrpc":"2.0","id":10,"error":{"code":-32602,"message":"Missing params for product-prices.current-day.get"}})",
       .calls = {}},
      {.request = R"({"id":11,"method":"product-prices.current-day.get","params":{}})",
       .response =
           R"({"jsonrpc":"2.0","id":11,"error":{"code":-32602,"message":"Invalid params for product-prices.current-day.get: missing field `branchIds`"}})",
       .calls = {}},
      {.request =
           R"({"id":12,"method":"product-prices.current-day.get","params":{"branchIds":["1"],"page":"2"}})",
       .response =
           R"({"jsonrpc":"2.0","id":12,"error":{"code":-32602,"message":"Invalid params for product-prices.current-day.get: invalid type: string \"2\", expected u64"}})",
       .calls = {}},
      {.request =
           R"({"id":13,"method":"product-prices.current-day.get","params":{"branchIds":["1"],"sortOrder":"ASC"}})",
       .response =
           R"({"jsonrpc":"2.0","id":13,"error":{"code":-32602,"message":"Invalid params for product-prices.current-day.get: unknown variant `ASC`, expected `asc` or `desc`"}})",
       .calls = {}},
      {.request = R"({"id":14,"method":"product-prices.current-day.get","params":[["1"]]})",
       .response =
           R"({"jsonrpc":"2.0","id":14,"error":{"code":-32602,"message":"Invalid params for product-prices.current-day.get: invalid length 1, expected struct ProductPricesCurrentDayParams with 8 elements"}})",
       .calls = {}},
      {.request = R"({"id":15,"method":"product-prices.current-day.get","params":5})",
       .response =
           R"({"jsonrpc":"2.0","id":15,"error":{"code":-32602,"message":"Invalid params for product-prices.current-day.get: invalid type: integer `5`, expected struct ProductPricesCurrentDayParams"}})",
       .calls = {}},
      {.request =
           R"({"id":16,"method":"product-prices.current-day.get","params":{"branchIds":"a\"b\\c\td\ne"}})",
       .response =
           R"({"jsonrpc":"2.0","id":16,"error":{"code":-32602,"message":"Invalid params for product-prices.current-day.get: invalid type: string \"a\\\"b\\\\c\\td\\ne\", expected a sequence"}})",
       .calls = {}},
      // A broken member is reported before the empty branch list.
      {.request =
           R"({"id":17,"method":"product-prices.current-day.get","params":{"branchIds":[],"size":-1}})",
       .response =
           R"({"jsonrpc":"2.0","id":17,"error":{"code":-32602,"message":"Invalid params for product-prices.current-day.get: invalid value: integer `-1`, expected u64"}})",
       .calls = {}},
      {.request =
           R"({"id":18,"method":"product-prices.current-day.get","params":{"branchIds":[]}})",
       .response =
           R"({"jsonrpc":"2.0","id":18,"error":{"code":-32602,"message":"branchIds must contain at least one branch id"}})",
       .calls = {}},
      {.request =
           R"({"id":18,"method":"product-prices.current-day.get","params":[[],null,null,null,null,null,null,null]})",
       .response =
           R"({"jsonrpc":"2.0","id":18,"error":{"code":-32602,"message":"branchIds must contain at least one branch id"}})",
       .calls = {}},

      // product-prices.current-day.get: the query reaches the gateway.
      {.request =
           R"({"id":19,"method":"product-prices.current-day.get","params":{"branchIds":[""]}})",
       .response =
           R"({"jsonrpc":"2.0","id":19,"result":{"product_prices":{"content":[],"count":0,"page":0,"size":20}}})",
       .calls = {"product_prices"},
       .query = ProductPricesCurrentDayQuery::builder().branch_ids({""}).build()},
      {.request =
           R"({"id":20,"method":"product-prices.current-day.get","params":{"branchIds":["b2","b1","b2"],"orderBy":"price","sortOrder":{"desc":null},"onlyInMyBranches":false,"categoryId":0,"groupByVendor":true,"page":18446744073709551615,"size":5,"extra":"skipped"}})",
       .response =
           R"({"jsonrpc":"2.0","id":20,"result":{"product_prices":{"content":[],"count":0,"page":0,"size":20}}})",
       .calls = {"product_prices"},
       .query = ProductPricesCurrentDayQuery::builder()
                    .branch_ids({"b2", "b1", "b2"})
                    .order_by("price")
                    .sort_order(SortOrder::Desc)
                    .only_in_my_branches(false)
                    .category_id(0)
                    .group_by_vendor(true)
                    .page(18446744073709551615ULL)
                    .size(5)
                    .build()},
      {.request =
           R"([21,"product-prices.current-day.get",[["x"],null,"asc",null,null,null,2,null]])",
       .response =
           R"({"jsonrpc":"2.0","id":21,"result":{"product_prices":{"content":[],"count":0,"page":0,"size":20}}})",
       .calls = {"product_prices"},
       .query = ProductPricesCurrentDayQuery::builder()
                    .branch_ids({"x"})
                    .sort_order(SortOrder::Asc)
                    .page(2)
                    .build()},
      {.request =
           R"({"id":22,"method":"product-prices.current-day.get","params":{"branchIds":["1"]}})",
       .response =
           R"({"jsonrpc":"2.0","id":22,"error":{"code":-32000,"message":"Product price source is unavailable: \"bad\"\nline"}})",
       .calls = {"product_prices"},
       .query = ProductPricesCurrentDayQuery::builder().branch_ids({"1"}).build(),
       .answers = {.page =
                       fail(std::string("Product price source is unavailable: \"bad\"\nline"))}},
  };
  return cases;
}

// Compares complete lines, so member order, number format and error wording are all pinned. A
// changed message in the application needs a change in the table.
TEST(RpcApplicationTest, AnswersEachRequestLineWithItsResponseLine) {
  for (const LineCase& test_case : line_cases()) {
    SCOPED_TRACE(test_case.request);
    // A fresh recording for each row keeps the calls of one row out of the next one's comparison.
    Recording recording;
    // The application is a temporary that is gone after this statement. The recording outlives it
    // and can be examined below.
    EXPECT_EQ(answer_line(make_application(recording, test_case.answers), test_case.request),
              test_case.response);
    // Compares the full list, so an additional or repeated fetch fails the row even if the
    // response line is right.
    EXPECT_EQ(recording.calls, test_case.calls);
    if (test_case.query) {
      // Has to be an ASSERT: front() on an empty vector is undefined behaviour. A failure here
      // ends the test, and the rows after it are not run.
      ASSERT_EQ(recording.queries.size(), 1U);
      EXPECT_EQ(recording.queries.front(), *test_case.query);
    } else {
      EXPECT_TRUE(recording.queries.empty());
    }
  }
}

// Ids of every kind come back as the protocol writes them, in success and
// error answers alike: each id is sent with each kind of request.
TEST(RpcApplicationTest, GivesEveryIdBackAsTheProtocolWritesIt) {
  // An id as it stands in the request, and the text expected for it in the response. They differ
  // where the JSON is normalized: `1.50` comes back as `1.5`, `1e3` as `1000.0`, and object
  // members come back sorted by name.
  struct Id {
    std::string_view sent;
    std::string_view written;
  };
  const std::vector<Id> ids = {
      {R"("abc")", R"("abc")"},
      {"null", "null"},
      {"1.50", "1.5"},
      {"1e3", "1000.0"},
      {"-2.5", "-2.5"},
      {"18446744073709551615", "18446744073709551615"},
      {"[-9223372036854775808]", "[-9223372036854775808]"},
      {R"({"b":1,"a":[true]})", R"({"a":[true],"b":1})"},
      {R"({"z":null,"a":{}})", R"({"a":{},"z":null})"},
  };
  // The request's members after its id, and the answer's after its id.
  struct RequestKind {
    // Both texts are fragments without the outer braces or a leading comma. The loop below puts
    // the id in front and closes the object.
    std::string_view request;
    std::string_view answer;
    std::vector<std::string> calls;
    Answers answers = {};
  };
  // Covers two successes, a gateway failure, an unknown method and three ways to refuse price
  // params, so that each path which writes a response has to carry the id through.
  const std::vector<RequestKind> kinds = {
      {R"("method":"version.get")", R"("result":{"version":"1.2.3"})", {"version"}},
      {R"("method":"vendor.get")",
       R"("result":{"vendors":[]})",
       {"vendor"},
       {.vendors = std::vector<Vendor>{}}},
      {R"("method":"version.get")",
       R"("error":{"code":-32000,"message":"down"})",
       {"version"},
       {.version = fail(std::string("down"))}},
      {R"("method":"nope")", R"("error":{"code":-32601,"message":"Method not found"})", {}},
      {R"("method":"product-prices.current-day.get")",
       R"("error":{"code":-32602,"message":"Missing params for product-prices.current-day.get"})",
       {}},
      {R"("method":"product-prices.current-day.get","params":{})",
       R"("error":{"code":-32602,"message":"Invalid params for product-prices.current-day.get: missing field `branchIds`"})",
       {}},
      {R"("method":"product-prices.current-day.get","params":{"branchIds":[]})",
       R"("error":{"code":-32602,"message":"branchIds must contain at least one branch id"})",
       {}},
  };
  // Nine ids times seven kinds make 63 requests. For the id `1.50` and the unknown method the
  // request is `{"id":1.50,"method":"nope"}` and the answer starts with
  // `{"jsonrpc":"2.0","id":1.5,"error":`.
  for (const Id& id : ids) {
    for (const RequestKind& kind : kinds) {
      const std::string request =
          "{\"id\":" + std::string(id.sent) + "," + std::string(kind.request) + "}";
      SCOPED_TRACE(request);
      Recording recording;
      EXPECT_EQ(answer_line(make_application(recording, kind.answers), request),
                R"({"jsonrpc":"2.0","id":)" + std::string(id.written) + "," +
                    std::string(kind.answer) + "}");
      EXPECT_EQ(recording.calls, kind.calls);
      // The price requests among the kinds are all refused while their params are checked, so no
      // kind may leave a query behind.
      EXPECT_TRUE(recording.queries.empty());
    }
  }
}

// A page with content reaches the result unchanged, in the page's own JSON
// form, under "product_prices".
TEST(RpcApplicationTest, WrapsAFullPageInItsJsonForm) {
  // One item with some fields set and the others left at their defaults, so the comparison also
  // covers how unset fields are written.
  product_api::CurrentDayProductPriceItem item;
  item.product_key = "k1";
  item.ean = "400";
  item.product_details.product_name = "Milk";
  product_api::ProductBranchPrice price;
  price.branch_id = "b1";
  price.price = 1.25;
  item.prices.push_back(price);
  Answers answers;
  answers.page = CurrentDayProductPricesPage{.page = 3, .size = 1, .count = 7, .content = {item}};

  Recording recording;
  const std::string line = answer_line(
      make_application(recording, answers),
      R"({"id":1,"method":"product-prices.current-day.get","params":{"branchIds":["b1"]}})");

  json::JsonObject result;
  // The expected text takes another route than the answer: here the page becomes a JSON value tree
  // that is then written, while the gateway's text comes from json::write_record(). Both must
  // agree to the byte.
  result.insert_or_assign("product_prices", product_api::to_json_value(answers.page.value()));
  EXPECT_EQ(line, R"({"jsonrpc":"2.0","id":1,"result":)" + json::to_json(result) + "}");
  // Guards the comparison above, which would also hold if both routes left the item out.
  EXPECT_NE(line.find(R"("productName":"Milk")"), std::string::npos);
}

// The item fields that a front sets on a request reach the gateway with
// the query, where the page's text is trimmed to them.
TEST(RpcApplicationTest, HandsTheItemFieldsOnWithTheQuery) {
  Recording recording;
  // The line itself names no item fields. They are set on the decoded request below, so this test
  // calls the handler directly instead of using answer_line().
  auto request = domain::decode_rpc_request(
      R"({"id":1,"method":"product-prices.current-day.get","params":{"branchIds":["1"]}})");
  ASSERT_TRUE(request.has_value());
  // The selection can fail, hence the ASSERT before its value is used.
  const auto fields = product_api::select_item_fields(std::vector<std::string>{"ean"});
  ASSERT_TRUE(fields.has_value());
  request->item_fields = fields.value();
  (void)make_application(recording, Answers{}).handle_request(std::move(request).value());
  // The response is thrown away, since only the recorded query matters here. The recording gateway
  // stores the fields but doesn't trim its page by them.
  ASSERT_EQ(recording.queries.size(), 1U);
  EXPECT_EQ(recording.queries.front().item_fields, fields.value());
}

// One application serves request after request: a refused request leaves
// nothing behind that changes the answers that follow.
TEST(RpcApplicationTest, KeepsNothingBetweenRequests) {
  Recording recording;
  // Unlike the other tests, this one keeps a single application for all its requests. It is const,
  // so handling a request must not need a mutable one.
  const auto application = make_application(recording, Answers{});
  const std::string good =
      R"({"id":1,"method":"product-prices.current-day.get","params":{"branchIds":["1"],"page":1}})";
  const std::string bad =
      R"({"id":1,"method":"product-prices.current-day.get","params":{"branchIds":["1"],"page":-1}})";

  // The order is good, bad, good, bad, so each kind is repeated after the other one has been
  // handled.
  const std::string first_good = answer_line(application, good);
  const std::string first_bad = answer_line(application, bad);
  EXPECT_EQ(answer_line(application, good), first_good);
  EXPECT_EQ(answer_line(application, bad), first_bad);
  // Four requests but two calls: both bad requests carry page -1 and are refused before the
  // gateway is asked.
  EXPECT_EQ(recording.calls, (std::vector<std::string>{"product_prices", "product_prices"}));
  ASSERT_EQ(recording.queries.size(), 2U);
  // The second good request must produce the same query as the first, with nothing taken over from
  // the refused one between them.
  EXPECT_EQ(recording.queries[0], recording.queries[1]);
}

}  // namespace
}  // namespace valmora::rpc_server::application
