// A tool call's answer from the application's response: the result twice
// (structured and as text), errors as isError results, and the line limit.
#include <gtest/gtest.h>

#include <string>
#include <utility>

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
using valmora::rpc_server::domain::StreamedJson;

const valmora::mcp_server::Tool& prices_tool() {
  return *find_tool("product_prices_current_day_get");
}

// A streamed result of `size` bytes: {"text":"xxx..."}.
StreamedJson streamed_text(std::size_t size) {
  return StreamedJson{[size](valmora::json::JsonTextAppender& out) {
    out.raw(R"({"text":)");
    out.string(std::string(size - 11, 'x'));
    out.raw("}");
  }};
}

std::string answer_line(RpcResponse response, std::size_t limit) {
  return encode_rpc_response(tool_call_answer(prices_tool(), std::move(response), limit)) + "\n";
}

JsonValue parsed(const std::string& line) {
  auto value = valmora::json::parse_json(line);
  EXPECT_TRUE(value);
  return value ? value.value() : JsonValue();
}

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
  const JsonValue answer = parsed(answer_line(encoded, 1 << 20));
  EXPECT_EQ(member(answer, "id"), JsonValue("c1"));
  const JsonValue& result = member(answer, "result");
  EXPECT_EQ(member(result, "structuredContent"), parsed(result_text));
  EXPECT_EQ(member(result, "isError"), JsonValue(false));
  const auto& content = member(result, "content").as_array();
  ASSERT_EQ(content.size(), 1U);
  EXPECT_EQ(member(content[0], "type"), JsonValue("text"));
  EXPECT_EQ(parsed(member(content[0], "text").as_string()), parsed(result_text));
}

TEST(ToolCallAnswer, StreamedResultGivesTheSameTextAsTheJsonRpcServer) {
  using valmora::vendor_api::Vendor;
  std::vector<Vendor> vendors{Vendor{"1", "Erste", {}, "c-1", {}},
                              Vendor{"2", "Zweite \"Filiale\"", {}, "c-2", {}}};
  auto same = vendors;
  const RpcResponse streamed{
      JsonValue(1), valmora::rpc_server::application::vendors_result(std::move(vendors)), {}};
  std::string expected;
  {
    valmora::json::JsonTextAppender out(expected);
    valmora::rpc_server::application::vendors_result(std::move(same)).write(out);
    out.flush();
  }
  const JsonValue answer = parsed(answer_line(streamed, 1 << 20));
  const JsonValue& result = member(answer, "result");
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
    EXPECT_EQ(member(answer, "error"), JsonValue());
    const JsonValue& result = member(answer, "result");
    EXPECT_EQ(member(result, "isError"), JsonValue(true));
    EXPECT_EQ(member(result, "structuredContent"), JsonValue());
    const auto& content = member(result, "content").as_array();
    ASSERT_EQ(content.size(), 1U);
    EXPECT_EQ(member(content[0], "text"), JsonValue(error.message));
  }
}

// An answer line exactly at the limit goes out; one byte more is a tool
// error that says how large the result was and asks for a smaller size.
TEST(ToolCallAnswer, AnswerLineLongerThanTheLimitIsAToolError) {
  constexpr std::size_t kResultSize = 5000;
  const std::size_t full_line =
      answer_line(RpcResponse{JsonValue(9), streamed_text(kResultSize), {}}, 1 << 20).size();
  struct Case {
    std::size_t limit;
    bool sent;
  };
  for (const Case& one : {Case{full_line, true}, Case{full_line - 1, false},
                          Case{2 * kResultSize - 1, false}, Case{100, false}}) {
    SCOPED_TRACE(one.limit);
    const std::string line =
        answer_line(RpcResponse{JsonValue(9), streamed_text(kResultSize), {}}, one.limit);
    const JsonValue answer = parsed(line);
    const JsonValue& result = member(answer, "result");
    EXPECT_EQ(member(result, "isError"), JsonValue(!one.sent));
    if (one.sent) {
      EXPECT_EQ(line.size(), full_line);
      continue;
    }
    const std::string& text = member(member(result, "content").as_array()[0], "text").as_string();
    std::string expected =
        "The result is 5000 bytes of JSON: too large for one answer, which carries it twice and "
        "may be at most ";
    expected.append(std::to_string(one.limit))
        .append(" bytes. Ask for a smaller page: a smaller size.");
    EXPECT_EQ(text, expected);
  }
}

}  // namespace
