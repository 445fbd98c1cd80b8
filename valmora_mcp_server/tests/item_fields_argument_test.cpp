// The prices tool's `fields` argument: taken out of the arguments into the
// request's item fields, or refused with a tool error that says what it
// must be.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/mcp_messages.hpp"
#include "valmora/product_api/domain/product_price_item_fields.hpp"

namespace {

using valmora::json::JsonValue;
using valmora::mcp_server::McpSession;
using valmora::mcp_server::read_mcp_line;
using valmora::mcp_server::ToolCallRequest;
using valmora::rpc_server::domain::RpcResponse;

// Puts both texts into the line as they stand, so `arguments` must already be valid JSON and
// `tool` must need no escaping. The id is fixed at 7, and the refusals expected further down
// repeat it.
std::string call_line(const std::string& tool, const std::string& arguments) {
  return R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":")" + tool +
         R"(","arguments":)" + arguments + "}}";
}

// Follows a call from input line to ToolCallRequest and checks both halves of the split: what
// stays in the params and what moves to `item_fields`.
TEST(ItemFieldsArgument, IsTakenOutOfThePricesArgumentsIntoTheRequest) {
  struct Case {
    const char* name;
    std::string tool;
    std::string arguments;
    std::string params;                                // as the application gets them
    // None means that `item_fields` must be absent altogether, which is not the same as an empty
    // selection.
    std::optional<std::vector<std::string>> selected;  // the paths of its item fields
  };
  // A null `fields` leaves the params as if it had never been sent. The last case shows that the
  // taking out depends on the tool: vendor_get keeps its `fields` among the params and gets no
  // selection.
  const std::vector<Case> cases = {
      {"paths", "product_prices_current_day_get",
       R"({"branchIds":["1"],"fields":["ean","prices.price"],"size":2})",
       R"({"branchIds":["1"],"size":2})", std::vector<std::string>{"ean", "prices.price"}},
      {"null", "product_prices_current_day_get", R"({"branchIds":["1"],"fields":null})",
       R"({"branchIds":["1"]})", std::nullopt},
      {"absent", "product_prices_current_day_get", R"({"branchIds":["1"]})",
       R"({"branchIds":["1"]})", std::nullopt},
      {"another tool's argument", "vendor_get", R"({"fields":["ean"]})", R"({"fields":["ean"]})",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The session starts with an agreed legacy version, since these lines name no revision in
    // `_meta` and would otherwise be refused before their arguments mattered.
    McpSession session{"2025-11-25"};
    auto step = read_mcp_line(call_line(c.tool, c.arguments), session);
    const auto* call = std::get_if<ToolCallRequest>(&step);
    ASSERT_NE(call, nullptr);
    ASSERT_TRUE(call->request.params.has_value());
    // Compared as text, so the order of members counts as well as their values.
    EXPECT_EQ(valmora::json::to_json(*call->request.params), c.params);
    if (c.selected) {
      // The expected selection comes from select_item_fields itself. This proves that the listed
      // paths reach it unchanged, not that it selects the right members.
      EXPECT_EQ(call->request.item_fields,
                valmora::product_api::select_item_fields(*c.selected).value());
    } else {
      EXPECT_FALSE(call->request.item_fields.has_value());
    }
  }
}

TEST(ItemFieldsArgument, ABadOneIsAToolErrorThatSaysWhatItMustBe) {
  // Ends in "got " so that each case adds only how the refused value is described.
  const std::string must_be =
      "fields must be a list of one or more member paths of an item, such as [\"ean\", "
      "\"productDetails.productName\", \"prices.price\"]; got ";
  std::string paths;
  // Joins the paths in the order the API lists them, with no separator before the first, because
  // the refusal of an unknown path must quote the whole list in this form.
  for (const std::string& path : valmora::product_api::item_field_paths()) {
    paths += (paths.empty() ? "" : ", ") + path;
  }
  struct Case {
    std::string fields;
    std::string text;
  };
  // A list is described by the element that spoils it: `["ean",7]` is "a list holding the number
  // 7". With two unknown paths, "prices.cost" and "nope", only the first is named.
  const std::vector<Case> cases = {
      {R"("ean")", must_be + "the text \"ean\""},
      {"[]", must_be + "an empty list"},
      {"{}", must_be + "an object"},
      {"2.5", must_be + "the number 2.5"},
      {R"(["ean",7])", must_be + "a list holding the number 7"},
      {R"(["ean",["prices"]])", must_be + "a list holding a list"},
      {R"(["ean",false])", must_be + "a list holding false"},
      {R"(["ean","prices.cost","nope"])",
       "fields must list member paths of an item: \"prices.cost\" names no member. The member "
       "paths are: " +
           paths},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    McpSession session{"2025-11-25"};
    auto step = read_mcp_line(call_line("product_prices_current_day_get",
                                        R"({"branchIds":["1"],"fields":)" + c.fields + "}"),
                              session);
    // The refusal is already the answer to the line, so no ToolCallRequest comes out for the
    // application to run.
    const auto* answer = std::get_if<RpcResponse>(&step);
    ASSERT_NE(answer, nullptr);
    // The failure sits inside `result` with `isError` true, not in a JSON-RPC `error`. Passing the
    // text through to_json quotes it and escapes the quotation marks that the messages hold.
    EXPECT_EQ(valmora::rpc_server::domain::encode_rpc_response(*answer),
              R"({"jsonrpc":"2.0","id":7,"result":{"content":[{"type":"text","text":)" +
                  valmora::json::to_json(JsonValue(c.text)) + R"(}],"isError":true}})");
  }
  // A modern call's refusal is a modern result.
  McpSession session;
  // This session has agreed on no version; the one named in `_meta` is enough to have the call
  // read.
  auto modern = read_mcp_line(
      R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":)"
      R"("product_prices_current_day_get","arguments":{"branchIds":["1"],"fields":[]},)"
      R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
      R"("io.modelcontextprotocol/clientCapabilities":{}}}})",
      session);
  const auto* modern_answer = std::get_if<RpcResponse>(&modern);
  ASSERT_NE(modern_answer, nullptr);
  // Parsed rather than compared as text, so that only the two members checked below matter,
  // whatever else the result carries.
  const auto modern_result =
      valmora::json::parse_json(valmora::rpc_server::domain::encode_rpc_response(*modern_answer));
  ASSERT_TRUE(modern_result.has_value());
  const JsonValue* result = modern_result->as_object().find("result");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(*result->as_object().find("isError"), JsonValue(true));
  EXPECT_EQ(*result->as_object().find("resultType"), JsonValue("complete"));
  // The paths it lists begin with the item's first member and end inside
  // its prices.
  EXPECT_TRUE(paths.starts_with("productKey, ean, "));
  // The texts above take their paths from the same function, so a wrong list could agree with
  // itself. These fixed first and last paths tie it to known names.
  EXPECT_TRUE(paths.ends_with(", prices.promoTo, prices.discountPercent"));
}

}  // namespace
