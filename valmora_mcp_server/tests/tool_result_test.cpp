// A tool call's answer from the application's response: the result twice
// (structured and as text), errors as isError results, and the result limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/mcp_server/tool_catalogue.hpp"
#include "valmora/mcp_server/tool_result.hpp"
#include "valmora/rpc_server/application/rpc_application.hpp"

namespace {

using valmora::json::JsonValue;
using valmora::mcp_server::find_tool;
using valmora::mcp_server::tool_call_answer;
using valmora::rpc_server::domain::encode_rpc_response;
using valmora::rpc_server::domain::EncodedJson;
using valmora::rpc_server::domain::RpcError;
using valmora::rpc_server::domain::RpcResponse;
using valmora::rpc_server::domain::RpcResult;
using valmora::rpc_server::domain::StreamedJson;

// The lookup is dereferenced unchecked, so the name must be one that the catalogue holds.
const valmora::mcp_server::Tool& prices_tool() {
  return *find_tool("product_prices_current_day_get");
}

// A streamed page of `items` items, each the text of eight "é": 10
// characters and 18 bytes an item, and 33 characters around them.
StreamedJson streamed_page(std::size_t items) {
  // The count is captured by value because the writer runs after this function has returned.
  StreamedJson page{[items](valmora::json::JsonTextAppender& out) {
    out.raw(R"({"product_prices":{"content":[)");
    for (std::size_t item = 0; item < items; ++item) {
      // A comma stands before each item but the first, so n items take 33 + 10n + (n - 1)
      // characters: 142 for ten items and 43 for one. The limits and messages in the cases below
      // rest on these sums.
      if (item > 0) out.raw(",");
      out.string("éééééééé");
    }
    out.raw("]}}");
  }};
  // The length is set beside the writer, as the text itself is not made until the writer runs.
  page.list_length = items;
  return page;
}

// Takes the response by value, so a test can pass a const one and still have it moved on into the
// answer. The closing line feed is whitespace to the parser that reads the line back.
std::string answer_line(RpcResponse response, std::uint64_t limit) {
  return encode_rpc_response(tool_call_answer(prices_tool(), std::move(response), limit)) + "\n";
}

JsonValue parsed(const std::string& line) {
  auto value = valmora::json::parse_json(line);
  EXPECT_TRUE(value);
  return value ? value.value() : JsonValue();
}

// An absent member gives a default value, which lets a test check absence by comparing with
// JsonValue(). That value is static because a reference to it is returned; the object passed in
// must really be an object.
const JsonValue& member(const JsonValue& object, const char* name) {
  static const JsonValue missing;
  const JsonValue* found = object.as_object().find(name);
  return found != nullptr ? *found : missing;
}

TEST(ToolCallAnswer, ResultIsStructuredContentAndItsText) {
  // A result with a quotation mark, a line feed and non-ASCII text, which
  // the text item carries escaped.
  const std::string result_text = R"({"vendors":[{"branch_name":"Stra\u00dfe \"1\"\n"}]})";
  const RpcResponse encoded{JsonValue("c1"), EncodedJson{result_text}, std::nullopt};
  // 1 << 20 is 1048576 characters, far above this result, so the limit plays no part here.
  const JsonValue answer = parsed(answer_line(encoded, 1 << 20));
  EXPECT_EQ(member(answer, "id"), JsonValue("c1"));
  const JsonValue& result = member(answer, "result");
  // Compared as parsed values, since the same string can be written with or without escapes.
  EXPECT_EQ(member(result, "structuredContent"), parsed(result_text));
  EXPECT_EQ(member(result, "isError"), JsonValue(false));
  const auto& content = member(result, "content").as_array();
  ASSERT_EQ(content.size(), 1U);
  EXPECT_EQ(member(content[0], "type"), JsonValue("text"));
  // The text item is a string that itself holds JSON, so it is parsed a second time.
  EXPECT_EQ(parsed(member(content[0], "text").as_string()), parsed(result_text));
}

TEST(ToolCallAnswer, StreamedResultGivesTheSameTextAsTheJsonRpcServer) {
  using valmora::vendor_api::Vendor;
  std::vector<Vendor> vendors{Vendor{"1", "Erste", {}, "c-1", {}},
                              Vendor{"2", "Zweite \"Filiale\"", {}, "c-2", {}}};
  // The list is copied before the first one is moved away, so both renderings start from equal
  // vendors.
  auto same = vendors;
  const RpcResponse streamed{
      JsonValue(1), valmora::rpc_server::application::vendors_result(std::move(vendors)), {}};
  std::string expected;
  {
    // The expected text comes from the same result writer used directly, and is flushed before it
    // is read.
    valmora::json::JsonTextAppender out(expected);
    valmora::rpc_server::application::vendors_result(std::move(same)).write(out);
    out.flush();
  }
  const JsonValue answer = parsed(answer_line(streamed, 1 << 20));
  const JsonValue& result = member(answer, "result");
  // Compared character for character, unlike the test above, so a difference in spacing or
  // escaping fails too.
  EXPECT_EQ(member(member(result, "content").as_array()[0], "text").as_string(), expected);
  EXPECT_EQ(member(result, "structuredContent"), parsed(expected));
}

// Errors of the application are tool errors, with its message unchanged.
TEST(ToolCallAnswer, ErrorsAreResultsMarkedIsError) {
  for (const RpcError& error :
       {RpcError{-32000,
                 "Product prices source is unavailable: error sending request for url "
                 "(http://127.0.0.1:9/api/product-prices/current-day?branchIds=1)",
                 {}},
        RpcError{
            -32602, "Invalid params for product-prices.current-day.get: \"x\" is no array", {}}}) {
    SCOPED_TRACE(error.message);
    const JsonValue answer =
        parsed(answer_line(RpcResponse{JsonValue(3), std::nullopt, error}, 1 << 20));
    // The failure must not also appear as a JSON-RPC error: that member is absent, and so is
    // structuredContent below.
    EXPECT_EQ(member(answer, "error"), JsonValue());
    const JsonValue& result = member(answer, "result");
    EXPECT_EQ(member(result, "isError"), JsonValue(true));
    EXPECT_EQ(member(result, "structuredContent"), JsonValue());
    const auto& content = member(result, "content").as_array();
    ASSERT_EQ(content.size(), 1U);
    EXPECT_EQ(member(content[0], "text"), JsonValue(error.message));
  }
}

// A result text at the limit goes out whole, counted in characters (not
// bytes); one more character, and it is a tool error that says how long it
// was and, for a page, what size would fit and that fields shortens items.
// 0 is no limit.
TEST(ToolCallAnswer, ResultLongerThanTheLimitIsAToolError) {
  // Ends just before the limit, which each case adds; it fits only the page of ten items, whose
  // length is 142.
  const std::string too_long = "The result is 142 characters long, more than the ";
  const std::string fields =
      " fields makes items smaller: each keeps only the members it names, such as [\"ean\", "
      "\"productDetails.productName\", \"prices.price\"].";
  const std::string limit_name = " that VALMORA_MCP_MAX_RESULT_CHARS allows.";
  struct Case {
    const char* name;
    const char* tool;
    RpcResult result;
    std::uint64_t limit;
    std::string error;  // empty: the result goes out
  };
  // The size of an item is the whole length shared among the items and rounded up: 142 / 10 gives
  // 15. The size that would fit is the limit divided by that: 141 / 15 gives 9, and 14 / 15 gives
  // 0, hence "not even one fits". The page of ten is 222 bytes long, so passing at a limit of 200
  // shows that characters are counted.
  const std::vector<Case> cases = {
      {"at the limit", "product_prices_current_day_get", streamed_page(10), 142, ""},
      {"more bytes than the limit", "product_prices_current_day_get", streamed_page(10), 200, ""},
      {"no limit", "product_prices_current_day_get", streamed_page(10000), 0, ""},
      {"a character too long", "product_prices_current_day_get", streamed_page(10), 141,
       too_long + "141" + limit_name +
           " Its 10 items are about 15 characters each: size 9 would fit." + fields},
      {"not one item fits", "product_prices_current_day_get", streamed_page(10), 14,
       too_long + "14" + limit_name +
           " Its 10 items are about 15 characters each: not even one fits." + fields},
      {"one item", "product_prices_current_day_get", streamed_page(1), 42,
       "The result is 43 characters long, more than the 42" + limit_name +
           " Its one item is that long alone." + fields},
      {"a result held whole", "product_prices_current_day_get",
       EncodedJson{R"({"product_prices":{"content":[]}})"}, 32,
       "The result is 33 characters long, more than the 32" + limit_name + fields},
      {"a tool without pages", "vendor_get", EncodedJson{R"({"vendors":["ü"]})"}, 16,
       "The result is 17 characters long, more than the 16" + limit_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built without answer_line, which is tied to the prices tool, because the tool varies by
    // case.
    const JsonValue answer = parsed(encode_rpc_response(
        tool_call_answer(*find_tool(c.tool), RpcResponse{JsonValue(9), c.result, {}}, c.limit)));
    const JsonValue& result = member(answer, "result");
    EXPECT_EQ(member(result, "isError"), JsonValue(!c.error.empty()));
    const std::string& text = member(member(result, "content").as_array()[0], "text").as_string();
    if (c.error.empty()) {
      // Only the agreement of the two copies is checked here; the text itself is not compared with
      // the page.
      EXPECT_EQ(member(result, "structuredContent"), parsed(text));
    } else {
      EXPECT_EQ(text, c.error);
    }
  }
}

}  // namespace
