// The built server against a stand-in of the remote price API on 127.0.0.1,
// over HTTP and over HTTPS (a throw-away CA named by SSL_CERT_FILE): request
// lines in, whole response lines out, and the request targets the stand-in
// saw.
#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/undecodable_answers.hpp"
#include "pages/price_page_generator.hpp"
#include "pki/test_pki.hpp"
#include "rpc_lines.hpp"
#include "server_process.hpp"
#include "servers/refused_port.hpp"
#include "servers/stub_http_server.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/product_api/domain/product_price.hpp"

namespace {

using valmora::rpc_server::testing::direct_environment;
using valmora::rpc_server::testing::error;
using valmora::rpc_server::testing::Finished;
using valmora::rpc_server::testing::Launch;
using valmora::rpc_server::testing::lines;
using valmora::rpc_server::testing::request;
using valmora::rpc_server::testing::result;
using valmora::rpc_server::testing::run_server;
using valmora::test_support::RefusedPort;
using valmora::test_support::StubAnswer;
using valmora::test_support::StubHttpServer;
using valmora::test_support::test_pki;

constexpr const char* kVersionTarget = "/api/version";
constexpr const char* kVendorTarget = "/api/vendor-branch";
constexpr const char* kPricesPath = "/api/product-prices/current-day";

// Each search starts where the last replacement ended, so the text is walked once from left to
// right. The mark must not be empty, because an empty one is found at every position and the loop
// would not end.
std::string replace_all(std::string text, const std::string& mark, const std::string& value) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), value);
    // Stepping over the inserted value keeps it from being searched again. A value that held the
    // mark itself would otherwise be replaced without end.
    at += value.size();
  }
  return text;
}

// What the stand-in answers at the three endpoints, and what the client must
// see for it.
const char* const kVersionBody = R"({"build":"x-17","version":"2.7.1"})";
// The "build" member of the body is missing here: members that the server does not know are
// dropped, not passed on.
const char* const kVersionResult = R"({"version":"2.7.1"})";

// One branch as an object (members out of order, one extra, an integral
// latitude) and one by position.
const char* const kVendorBody =
    R"([{"location":{"lng":16.5,"lat":48},"companyId":"c-1","phone":"+43 1",)"
    R"("address":{"streetNumber":"Ring 1","city":"Wien"},"branchName":"Main","branchId":"12"},)"
    R"(["34","Second \"B\"",["Graz","Platz 2"],"c-2",[47.0707,15.4395]]])";
// Both branches come out in the same form, whether they arrived as an object or by position:
// ["Graz","Platz 2"] turns into city and street_number, and [47.0707,15.4395] into lat and lng.
// The latitude 48 is written as 48.0 because coordinates are floating-point numbers, and the extra
// "phone" is gone.
const char* const kVendorResult =
    R"({"vendors":[{"address":{"city":"Wien","street_number":"Ring 1"},"branch_id":"12",)"
    R"("branch_name":"Main","company_id":"c-1","location":{"lat":48.0,"lng":16.5}},)"
    R"({"address":{"city":"Graz","street_number":"Platz 2"},"branch_id":"34",)"
    R"("branch_name":"Second \"B\"","company_id":"c-2","location":{"lat":47.0707,"lng":15.4395}}]})";

// The body leaves out many optional members and mixes both forms, with the manufacturer given by
// position inside an object. That way one page covers defaults, explicit nulls and number formats
// together.
const char* const kPricesBody =
    R"({"page":0,"size":20,"count":1,"next":null,"content":[{"productKey":"k1","ean":"4001",)"
    R"("internalId":"i1","companyId":"c-1","reportDate":"2026-12-15","productDetails":)"
    R"({"productName":"Milk","packageSize":1,"manufacturers":[["Dairy",["AT"]]],)"
    R"("countrySpecifications":{"origin":["AT"]}},"prices":[{"branchId":"12","price":3,)"
    R"("promoPrice":2.50,"taxPerc":1e-7},{"branchId":"34","price":null}]}]})";
// Absent single values become null and absent lists become [], so the shape of an answer does not
// depend on what the remote left out. Numbers are written anew from their value: 3 becomes 3.0,
// 2.50 becomes 2.5, and 1e-7 keeps its exponent. The "next" member of the page is not passed on.
const char* const kPricesResult =
    R"({"product_prices":{"content":[{"companyId":"c-1","ean":"4001","internalId":"i1",)"
    R"("prices":[{"branchId":"12","discountPercent":null,"price":3.0,"priceWoTax":null,)"
    R"("promoFrom":null,"promoPrice":2.5,"promoPriceWoTax":null,"promoTo":null,"taxPerc":1e-7,)"
    R"("unitPrice":null},{"branchId":"34","discountPercent":null,"price":null,"priceWoTax":null,)"
    R"("promoFrom":null,"promoPrice":null,"promoPriceWoTax":null,"promoTo":null,"taxPerc":null,)"
    R"("unitPrice":null}],"productDetails":{"countrySpecifications":{"breeding":[],)"
    R"("origin":["AT"],"slaughter":[]},"distributors":[],"manufacturers":[{"countryCodes":["AT"],)"
    R"("name":"Dairy"}],"packageSize":1.0,"picture":null,"productDescription":null,)"
    R"("productName":"Milk","productType":null,"productUrl":null,"qualityStandard":[],)"
    R"("unit":null},"productKey":"k1","reportDate":"2026-12-15"}],"count":1,"page":0,"size":20}})";

// Answers are registered by path alone. A price request matches whatever query it carries, so one
// body serves every set of parameters and the query is checked through the recorded targets
// instead.
void answer_the_three_endpoints(StubHttpServer& server, const std::string& prefix = "") {
  server.answer_at(prefix + kVersionTarget, {200, kVersionBody});
  server.answer_at(prefix + kVendorTarget, {200, kVendorBody});
  server.answer_at(prefix + kPricesPath, {200, kPricesBody});
}

class ServerEndToEndTest : public ::testing::Test {
 protected:
  // A server that stops at start-up closes its end of the input pipe while the test may still be
  // writing to it. With the signal ignored such a write fails with an error; by default it would
  // end the whole test process.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
  // certificates that could not be made.
  void SetUp() override { ASSERT_TRUE(test_pki().ok); }
};

// The same conversation over HTTP and over HTTPS.
TEST_F(ServerEndToEndTest, ServesTheThreeMethodsFromTheRemoteApi) {
  StubHttpServer plain;
  StubHttpServer secure(test_pki().server_cert, test_pki().server_key);
  // The ids cover the JSON kinds a caller may send: integer, fraction, string, array, null and
  // object. Each has to come back unchanged in its response, also when the request is refused.
  const std::vector<std::string> input = {
      request("1", "version.get"),
      // Params of the two methods without any are not looked at.
      request("\"v\"", "vendor.get", "[1,{\"x\":null}]"),
      request("3", "product-prices.current-day.get",
              R"({"branchIds":["12","34"],"sortOrder":"asc","page":0,"size":20})"),
      request("4.5", "product-prices.current-day.get",
              R"({"branchIds":["north 1","Wien-S\u00fcd"],"orderBy":"name&price",)"
              R"("sortOrder":{"desc":null},"onlyInMyBranches":false,"categoryId":7,)"
              R"("groupByVendor":true,"Page":3})"),
      request("[\"p\"]", "product-prices.current-day.get",
              R"([["1"],null,null,null,null,null,null,18446744073709551615])"),
      // Refused before any request is sent.
      request("null", "product-prices.current-day.get", R"({"branchIds":[]})"),
      request("{\"k\":[true]}", "product-prices.current-day.get"),
      request("8", "version.GET"),
  };
  // Responses stand in the order of the requests, with the refused ones in their own places. Three
  // of the eight end as errors, and the other five have one target each in the list below.
  const std::vector<std::string> expected = {
      result("1", kVersionResult),
      result("\"v\"", kVendorResult),
      result("3", kPricesResult),
      result("4.5", kPricesResult),
      result("[\"p\"]", kPricesResult),
      error("null", -32602, "branchIds must contain at least one branch id"),
      error("{\"k\":[true]}", -32602, "Missing params for product-prices.current-day.get"),
      error("8", -32601, "Method not found"),
  };
  // Branch ids are joined with commas and then form-encoded, so "12" and "34" give 12%2C34, a
  // space gives + and ü gives %C3%BC. Parameters that are null or absent are left out of the
  // query. "Page" with a capital letter is not taken for "page", which is why the fourth target
  // has no page parameter. The last target carries 2^64 - 1, the largest unsigned 64-bit value,
  // without loss.
  const std::vector<std::string> targets = {
      kVersionTarget,
      kVendorTarget,
      "/api/product-prices/current-day?branchIds=12%2C34&sortOrder=asc&page=0&size=20",
      "/api/product-prices/current-day?branchIds=north+1%2CWien-S%C3%BCd&orderBy=name%26price"
      "&sortOrder=desc&onlyInMyBranches=false&categoryId=7&groupByVendor=true",
      "/api/product-prices/current-day?branchIds=1&size=18446744073709551615",
  };
  // The loop runs over both transports with the same input, output and targets, so any difference
  // between HTTP and HTTPS shows as a failure under the base URI named in the trace.
  for (StubHttpServer* server : {&plain, &secure}) {
    SCOPED_TRACE(server->base_uri());
    ASSERT_TRUE(server->ok());
    answer_the_three_endpoints(*server);
    const Finished finished =
        run_server(Launch(lines(input), direct_environment(server->base_uri())));
    EXPECT_EQ(finished.out, lines(expected));
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.status, 0);
    // The list is compared whole and in order. It proves that the refused requests sent nothing,
    // as well as that the others sent the right thing.
    EXPECT_EQ(server->targets(), targets);
  }
}

TEST_F(ServerEndToEndTest, ResolvesConfiguredPathsAgainstTheBaseUri) {
  StubHttpServer server;
  ASSERT_TRUE(server.ok());
  server.answer({404, "{}"});  // a wrong target shows as "not found"
  server.answer_at("/v2/version", {200, kVersionBody});
  server.answer_at("/data/branches", {200, kVendorBody});
  server.answer_at("/data/prices/today", {200, kPricesBody});
  // The trailing slash matters: a relative reference replaces whatever follows the last slash of
  // the base path. "branches" against /data/ gives /data/branches, while against /data it would
  // give /branches.
  Launch::Environment environment = direct_environment(server.url("/data/"));
  // A path with a leading slash replaces the whole path of the base URI, so /data/ does not appear
  // in the target.
  environment["VALMORA_VERSION_PATH"] = "/v2/version";
  environment["VALMORA_VENDOR_PATH"] = "branches?active=1";
  // The configured path brings a query of its own. The parameters of the request must be added
  // after it with &, not begin a second query or replace the first.
  environment["VALMORA_PRODUCT_PRICES_CURRENT_DAY_PATH"] = "prices/today?region=north";
  const std::string prices = R"({"branchIds":["12"],"page":1})";
  const Finished finished =
      run_server(Launch(lines({request("1", "version.get"), request("2", "vendor.get"),
                               request("3", "product-prices.current-day.get", prices)}),
                        environment));
  EXPECT_EQ(finished.out, lines({result("1", kVersionResult), result("2", kVendorResult),
                                 result("3", kPricesResult)}));
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(server.targets(),
            (std::vector<std::string>{"/v2/version", "/data/branches?active=1",
                                      "/data/prices/today?region=north&branchIds=12&page=1"}));
}

// One failure of the remote side, as each of the three sources reports it.
enum class Kind { NotFound, Invalid, Unavailable };

// The source picks the row (0 version, 1 vendor, 2 product prices) and the kind picks the column,
// so the columns must keep the order in which Kind declares its values. Source 1 with
// Kind::Invalid gives "Vendor response is invalid: " followed by the detail.
std::string failure_message(int source, Kind kind, const std::string& detail) {
  static const std::array<std::array<const char*, 3>, 3> texts = {{
      {"Version not found", "Version response is invalid: ", "Version source is unavailable: "},
      {"Vendor not found", "Vendor response is invalid: ", "Vendor source is unavailable: "},
      {"Product prices not found",
       "Product prices response is invalid: ", "Product prices source is unavailable: "},
  }};
  // The checked at() throws on a source outside 0 to 2, so a wrong index ends in a test failure
  // and not in a read past the table.
  const char* text = texts.at(static_cast<std::size_t>(source)).at(static_cast<std::size_t>(kind));
  // A not-found message stands alone, so the detail is dropped for that kind and its cases can
  // leave it empty.
  return kind == Kind::NotFound ? std::string(text) : text + detail;
}

// A case names only what it changes of the defaults here.
struct FailureCase {
  // The order of the members counts: some cases fill them by position, and designated initializers
  // must also follow the order of declaration.
  std::string name;
  StubAnswer answer = {};  // at every path; none for a case that never reaches it
  Kind kind;
  // The detail after the source's prefix; {url} stands for the URL called,
  // {path} for the configured path.
  std::string detail;
  // Settings on top of the usual ones; an empty base URI means the stand-in.
  Launch::Environment settings = {};
  std::string base_uri = "";
  bool https = false;
  // Decides which targets the test expects: one for each of the three sources, or none at all.
  bool reaches_the_server = true;
};

std::vector<FailureCase> failure_cases() {
  // Each case should fail for one reason only. The 404 carries a well-formed version body, so the
  // status alone must decide, and the body that breaks off would be valid JSON if it came whole,
  // as blanks may precede "[]".
  std::vector<FailureCase> cases = {
      {"404 with a JSON body", {404, kVersionBody}, Kind::NotFound, ""},
      {"500 with an HTML body",
       {500, "<html><h1>Oops</h1></html>", "text/html"},
       Kind::Unavailable,
       "HTTP status server error (500 Internal Server Error) for url ({url})"},
      {"503",
       {503, ""},
       Kind::Unavailable,
       "HTTP status server error (503 Service Unavailable) for url ({url})"},
      {"403",
       {403, "denied", "text/plain"},
       Kind::Unavailable,
       "HTTP status client error (403 Forbidden) for url ({url})"},
      {"429",
       {429, ""},
       Kind::Unavailable,
       "HTTP status client error (429 Too Many Requests) for url ({url})"},
      {"a body that breaks off", StubAnswer(200, std::string(4000, ' ') + "[]").cut(),
       Kind::Invalid, "request or response body error for url ({url})"},
      {"a redirect to FTP", StubAnswer(302, "").with_header("Location", "ftp://127.0.0.1/file"),
       Kind::Unavailable, "error following redirect for url ({url})"},
      {.name = "a time-out of zero",
       .answer = {200, kVersionBody},
       .kind = Kind::Unavailable,
       .detail = "error sending request for url ({url})",
       .settings = {{"VALMORA_TIMEOUT_MS", "0"}},
       .reaches_the_server = false},
      {.name = "a certificate from an unknown CA",
       .answer = {200, kVersionBody},
       .kind = Kind::Unavailable,
       .detail = "error sending request for url ({url})",
       .https = true,
       .reaches_the_server = false},
      {.name = "an opaque base URI",
       .kind = Kind::Unavailable,
       .detail = "Invalid path for base URI: {path}",
       .base_uri = "mailto:prices@example.com",
       .reaches_the_server = false},
      {.name = "a base URI without a host",
       .kind = Kind::Unavailable,
       .detail = "builder error for url ({url})",
       .base_uri = "file:///srv/",
       .reaches_the_server = false},
  };
  for (const auto& undecodable : valmora::test_support::undecodable_answers()) {
    cases.push_back({undecodable.name, undecodable.answer, Kind::Invalid,
                     "error decoding response body for url ({url})"});
  }
  return cases;
}

TEST_F(ServerEndToEndTest, EveryRemoteFailureIsOneErrorAndTheServerGoesOn) {
  // Declared before the loop and kept until the test ends, because its base URI is still used by
  // the runs below.
  const RefusedPort refused;
  ASSERT_TRUE(refused.ok());
  std::vector<FailureCase> cases = failure_cases();
  // This case is added here and not in failure_cases() because its base URI is known only once the
  // port has been picked.
  cases.push_back({.name = "a refused connection",
                   .kind = Kind::Unavailable,
                   .detail = "error sending request for url ({url})",
                   .base_uri = refused.base_uri(),
                   .reaches_the_server = false});

  const std::string prices_query = "?branchIds=7";
  const std::array<std::string, 3> paths = {"api/version", "api/vendor-branch",
                                            "api/product-prices/current-day"};
  // The fourth request needs no remote at all. Its answer shows that the server still reads and
  // replies after three failures in a row.
  const std::string input =
      lines({request("1", "version.get"), request("2", "vendor.get"),
             request("3", "product-prices.current-day.get", R"({"branchIds":["7"]})"),
             request("4", "no.such.method")});
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The trusted certificate never reaches this far: only the stranger's.
    std::unique_ptr<StubHttpServer> server =
        c.https
            ? std::make_unique<StubHttpServer>(test_pki().stranger_cert, test_pki().stranger_key)
            : std::make_unique<StubHttpServer>();
    ASSERT_TRUE(server->ok());
    // One answer for every path makes all three sources fail in the same way within a single run.
    server->answer(c.answer);
    const std::string base_uri = c.base_uri.empty() ? server->base_uri() : c.base_uri;
    Launch::Environment environment = direct_environment(base_uri);
    // The case's settings go in last, so they override the usual values of the same name.
    for (const auto& [name, value] : c.settings) environment[name] = value;

    std::string expected;
    // Source 0 belongs to the request with id 1, and so on up to source 2 with id 3. Only the
    // price source has a query in its URL, since it alone takes parameters.
    for (int source = 0; source < 3; ++source) {
      const std::string& path = paths.at(static_cast<std::size_t>(source));
      const std::string url = base_uri + path + (source == 2 ? prices_query : "");
      const std::string detail = replace_all(replace_all(c.detail, "{url}", url), "{path}", path);
      expected +=
          error(std::to_string(source + 1), -32000, failure_message(source, c.kind, detail)) + "\n";
    }
    expected += error("4", -32601, "Method not found") + "\n";

    const Finished finished = run_server(Launch(input, environment));
    EXPECT_EQ(finished.out, expected);
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.status, 0);
    if (c.reaches_the_server) {
      EXPECT_EQ(server->targets(),
                (std::vector<std::string>{kVersionTarget, kVendorTarget,
                                          std::string(kPricesPath) + prices_query}));
    } else {
      EXPECT_EQ(server->targets(), std::vector<std::string>{});
    }
  }
}

// A large page, read into text while it arrives, is answered whole, byte for
// byte as its records would be written, or, when its end turns out bad or
// it breaks off, with one error and no part of its text.
TEST_F(ServerEndToEndTest, ALargePageIsAnsweredWholeOrWithOneError) {
  // Three times 2^20, or 3,145,728 bytes, is asked for, so that the page is far too large to
  // arrive in a single read.
  const std::string body =
      valmora::test_support::PricePageGenerator().small_item_page_of_bytes(std::size_t{3} << 20);
  // The expected text is made by decoding the complete body in one go and writing the record
  // again. The server's answer, built while the page arrives, has to match that text exactly.
  const auto page = valmora::product_api::decode_current_day_product_prices_page(body);
  // The assertion has to come before the page is dereferenced below, as an empty result holds no
  // value to read.
  ASSERT_TRUE(page.has_value());
  std::string page_text;
  valmora::json::write_record(page_text, *page);
  std::string bad_end = body;
  // Only the last byte changes, so the fault comes to light when everything before it has already
  // been read and turned into text. An answer begun too early would show up in the output.
  bad_end.back() = ']';

  struct LargePageCase {
    const char* name;
    StubAnswer answer;
    std::string expected;
  };
  const std::vector<LargePageCase> cases = {
      {"whole", {200, body}, result("1", R"({"product_prices":)" + page_text + "}")},
      {"a bad end",
       {200, bad_end},
       error("1", -32000,
             failure_message(2, Kind::Invalid, "error decoding response body for url ({url})"))},
      {"broken off", StubAnswer(200, body).cut(),
       error("1", -32000,
             failure_message(2, Kind::Invalid, "request or response body error for url ({url})"))},
  };
  for (const LargePageCase& c : cases) {
    SCOPED_TRACE(c.name);
    StubHttpServer server;
    ASSERT_TRUE(server.ok());
    server.answer(c.answer);
    const std::string prices_url = server.base_uri() + "api/product-prices/current-day?branchIds=7";
    const Finished finished = run_server(
        Launch(lines({request("1", "product-prices.current-day.get", R"({"branchIds":["7"]})")}),
               direct_environment(server.base_uri())));
    EXPECT_EQ(finished.out, replace_all(c.expected, "{url}", prices_url) + "\n");
    EXPECT_EQ(finished.status, 0);
  }
}

// At debug and trace the answers stay byte for byte the same, and standard
// error tells why each failed request failed; below debug it stays empty.
TEST_F(ServerEndToEndTest, VerboseLevelsExplainFailuresOnStandardErrorOnly) {
  StubHttpServer server;
  ASSERT_TRUE(server.ok());
  // The failed answer has a short text body, which must turn up in the log line on standard error
  // but not in the response.
  server.answer_at(kVersionTarget, {503, "try again later", "text/plain"});
  server.answer_at(kVendorTarget, {200, kVendorBody});
  const std::string input = lines({request("1", "version.get"), request("2", "vendor.get")});
  const std::string url = server.url(kVersionTarget);
  const std::string expected_out =
      lines({error("1", -32000,
                   "Version source is unavailable: HTTP status server error (503 Service "
                   "Unavailable) for url (" +
                       url + ")"),
             result("2", kVendorResult)});
  // The same expected output is used at all four levels, so a log line that strayed into standard
  // output would break the comparison.
  for (const char* level : {"error", "info", "debug", "trace"}) {
    SCOPED_TRACE(level);
    Launch::Environment environment = direct_environment(server.base_uri());
    environment["VALMORA_LOG_LEVEL"] = level;
    const Finished finished = run_server(Launch(input, environment));
    EXPECT_EQ(finished.out, expected_out);
    EXPECT_EQ(finished.status, 0);
    const std::string line =
        "valmora: GET " + url + ": answered 503 Service Unavailable: try again later\n";
    // At debug the comparison is exact: one line for the failed request and nothing for the vendor
    // request that succeeded. The level is wrapped in a string because comparing the bare pointers
    // would compare addresses, not text.
    if (std::string(level) == "debug") {
      EXPECT_EQ(finished.err, line);
    } else if (std::string(level) == "trace") {
      // Trace writes further lines around these, so the test only looks for two of them: the
      // request line of a successful request, and the same explanation that debug gives.
      EXPECT_NE(finished.err.find("> GET /api/vendor-branch HTTP/1.1\n"), std::string::npos);
      EXPECT_NE(finished.err.find(line), std::string::npos);
    } else {
      EXPECT_EQ(finished.err, "");
    }
  }
}

TEST_F(ServerEndToEndTest, ABadAnswerLeavesTheNextRequestsUnharmed) {
  StubHttpServer server;
  ASSERT_TRUE(server.ok());
  answer_the_three_endpoints(server);
  // Ten megabytes that are no JSON at all, between good answers.
  for (const auto& undecodable : valmora::test_support::undecodable_answers()) {
    // The answer is picked by name and replaces the good version answer registered above, so this
    // must come after that call. If no entry had this name, the version requests would succeed and
    // the comparison of the output would fail.
    if (undecodable.name == "200 with 10 MB of garbage") {
      server.answer_at(kVersionTarget, undecodable.answer);
    }
  }
  const std::string prices = R"({"branchIds":["12"]})";
  const Finished finished = run_server(Launch(
      lines({request("1", "version.get"), request("2", "vendor.get"), request("3", "version.get"),
             request("4", "product-prices.current-day.get", prices)}),
      direct_environment(server.base_uri())));
  const std::string bad_version =
      "Version response is invalid: error decoding response body for url (" +
      server.url(kVersionTarget) + ")";
  EXPECT_EQ(finished.out, lines({error("1", -32000, bad_version), result("2", kVendorResult),
                                 error("3", -32000, bad_version), result("4", kPricesResult)}));
  EXPECT_EQ(finished.status, 0);
  // The version path appears twice: a failed answer is not remembered, and the second request asks
  // the remote again.
  EXPECT_EQ(server.targets(),
            (std::vector<std::string>{kVersionTarget, kVendorTarget, kVersionTarget,
                                      std::string(kPricesPath) + "?branchIds=12"}));
}

TEST_F(ServerEndToEndTest, StartsOnlyWithAGoodConfigurationAndIgnoresArguments) {
  StubHttpServer server;
  ASSERT_TRUE(server.ok());
  answer_the_three_endpoints(server);
  const std::string input = lines({request("1", "version.get")});
  struct Case {
    std::string name;
    Launch launch;
    std::string out;
    std::string err;
    int status;
  };
  // The minus sign is what fails: the value is parsed as an unsigned number, hence the "invalid
  // digit" given as the cause.
  Launch::Environment bad_connect = direct_environment(server.base_uri());
  bad_connect["VALMORA_CONNECT_TIMEOUT_MS"] = "-5";
  const std::vector<Case> cases = {
      {"a bad connect time-out", Launch(input, bad_connect), "",
       "Error: VALMORA_CONNECT_TIMEOUT_MS must be a valid positive integer\n\nCaused by:\n"
       "    invalid digit found in string\n",
       1},
      {"a base URI that is no absolute URL",
       Launch(input, direct_environment("//127.0.0.1:" + std::to_string(server.port()) + "/")), "",
       "Error: Invalid base URI: //127.0.0.1:" + std::to_string(server.port()) + "/\n", 1},
      {"input already at its end", Launch("", direct_environment(server.base_uri())), "", "", 0},
      {"command-line arguments",
       Launch(input, direct_environment(server.base_uri()),
              {"--base-uri", "http://elsewhere.invalid/", "-h", "-V", "--vers"}),
       lines({result("1", kVersionResult)}), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished finished = run_server(c.launch);
    EXPECT_EQ(finished.out, c.out);
    EXPECT_EQ(finished.err, c.err);
    EXPECT_EQ(finished.status, c.status);
    // A start-up failure reads nothing; a served run reads everything.
    EXPECT_EQ(finished.unread_input, c.status == 0 ? 0U : c.launch.input.size());
  }
  // Only the run with arguments asked the remote API anything.
  EXPECT_EQ(server.targets(), std::vector<std::string>{kVersionTarget});
}

}  // namespace
