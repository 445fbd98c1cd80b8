// Each kind of input line and what it asks for: an answer now, a tool call
// for the application, a cancellation, or nothing.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/mcp_messages.hpp"
#include "valmora/mcp_server/tools_list.hpp"

namespace {

using valmora::mcp_server::CancelRequest;
using valmora::mcp_server::NoAnswer;
using valmora::mcp_server::read_mcp_line;
using valmora::mcp_server::ToolCallRequest;
using valmora::rpc_server::domain::encode_rpc_response;
using valmora::rpc_server::domain::RpcResponse;

// The step as one text: the answer line, "call METHOD ID PARAMS",
// "cancel ID" or "" for nothing.
std::string describe(const valmora::mcp_server::McpStep& step) {
  // The alternatives are tried in turn and the last is taken for granted: std::get throws if the
  // step is none of the four, which fails the test.
  if (std::holds_alternative<NoAnswer>(step)) return "";
  if (const auto* answer = std::get_if<RpcResponse>(&step)) return encode_rpc_response(*answer);
  if (const auto* call = std::get_if<ToolCallRequest>(&step)) {
    const auto& request = call->request;
    // The "-" tells a call without params from one with an empty object, which would print as {}.
    // The id is printed as JSON, so the string "4" and the number 4 stay apart.
    return "call " + request.method + " " + valmora::json::to_json(request.id) + " " +
           (request.params ? valmora::json::to_json(*request.params) : "-");
  }
  return "cancel " + valmora::json::to_json(std::get<CancelRequest>(step).request_id);
}

// One input line and the text that describe() must give for it. `name` becomes part of the test's
// name, so it must be unique and made of letters, digits and underscores.
struct LineCase {
  const char* name;
  std::string line;
  std::string expected;
};

// The id is JSON text, such as "null", "6" or a string with its quotation marks. The message is
// pasted in without escaping, so it must hold no quotation mark or backslash.
std::string error(const std::string& id, int code, const std::string& message) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":)" + std::to_string(code) +
         R"(,"message":")" + message + "\"}}";
}

// Both arguments are JSON text and go in unchanged. The comparison is by characters, so the order
// of members in `value` counts.
std::string result(const std::string& id, const std::string& value) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + value + "}";
}

// Instantiated below under the prefix Lines, which keeps these cases in a suite apart from the
// plain ReadMcpLine test at the end.
class ReadMcpLine : public testing::TestWithParam<LineCase> {};

// Comparing whole texts covers the kind of step, the id and the contents at once, and also fixes
// the spacing and member order of the answer line.
TEST_P(ReadMcpLine, AsksForWhatTheLineSays) {
  EXPECT_EQ(describe(read_mcp_line(GetParam().line)), GetParam().expected);
}

// The cases fix these rules. An error carries the request's id if that is a string or a number,
// else null: for text that does not parse, a batch, a bare value, or an id that is null or an
// object. A message without an id gets no answer, even if its method is unknown or no string, and
// neither does a response from the client. Tools go by their tool name only: "version.get" is an
// unknown tool in tools/call and an unknown method by itself. Null arguments count as none, and
// arguments reach the application with their members in name order.
const LineCase kLineCases[] = {
    {"ping", R"({"jsonrpc":"2.0","id":"p1","method":"ping"})", result(R"("p1")", "{}")},
    {"ping_with_params", R"({"jsonrpc":"2.0","id":2,"method":"ping","params":{"_meta":{}}})",
     result("2", "{}")},
    {"tools_list", R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{}})",
     result("3", std::string(valmora::mcp_server::kToolsListResult))},
    {"call_by_tool_name",
     R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"product_prices_current_day_get","arguments":{"size":2,"branchIds":["1"]}}})",
     R"(call product-prices.current-day.get 4 {"branchIds":["1"],"size":2})"},
    {"call_without_arguments",
     R"({"jsonrpc":"2.0","id":"v","method":"tools/call","params":{"name":"version_get"}})",
     R"(call version.get "v" -)"},
    {"call_with_null_arguments",
     R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"vendor_get","arguments":null}})",
     "call vendor.get 5 -"},
    {"call_by_method_name_is_unknown",
     R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"version.get"}})",
     error("6", -32602, "Unknown tool: version.get")},
    {"call_of_unknown_tool",
     R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_weather","arguments":{}}})",
     error("7", -32602, "Unknown tool: get_weather")},
    {"call_without_name", R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{}})",
     error("8", -32602, "Invalid params: name must be a string")},
    {"call_without_params", R"({"jsonrpc":"2.0","id":8,"method":"tools/call"})",
     error("8", -32602, "Invalid params: name must be a string")},
    {"call_with_positional_arguments",
     R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"product_prices_current_day_get","arguments":[["1"]]}})",
     error("9", -32602, "Invalid params: arguments must be an object")},
    {"params_that_are_no_object", R"({"jsonrpc":"2.0","id":10,"method":"ping","params":[1]})",
     error("10", -32602, "Invalid params: params must be an object")},
    {"unknown_method", R"({"jsonrpc":"2.0","id":11,"method":"resources/list"})",
     error("11", -32601, "Method not found")},
    {"method_of_the_json_rpc_server", R"({"jsonrpc":"2.0","id":12,"method":"version.get"})",
     error("12", -32601, "Method not found")},
    {"not_json", "initialize", error("null", -32700, "Parse error")},
    {"cut_short", R"({"jsonrpc":"2.0","id":1,"method":"ping")",
     error("null", -32700, "Parse error")},
    {"not_utf8", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"\xff\"}",
     error("null", -32700, "Parse error")},
    {"batch",
     R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","id":2,"method":"ping"}])",
     error("null", -32600, "Invalid Request")},
    {"bare_value", "42", error("null", -32600, "Invalid Request")},
    {"without_jsonrpc", R"({"id":13,"method":"ping"})", error("13", -32600, "Invalid Request")},
    {"other_jsonrpc", R"({"jsonrpc":"1.0","id":14,"method":"ping"})",
     error("14", -32600, "Invalid Request")},
    {"method_no_string", R"({"jsonrpc":"2.0","id":15,"method":7})",
     error("15", -32600, "Invalid Request")},
    {"null_id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
     error("null", -32600, "Invalid Request")},
    {"object_id", R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})",
     error("null", -32600, "Invalid Request")},
    {"neither_request_nor_response", R"({"jsonrpc":"2.0","id":16})",
     error("16", -32600, "Invalid Request")},
    {"initialized_notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
    {"unknown_notification", R"({"jsonrpc":"2.0","method":"no/such/thing","params":[1]})", ""},
    {"notification_with_no_string_method", R"({"jsonrpc":"2.0","method":null})", ""},
    {"cancellation",
     R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"a7","reason":"user"}})",
     R"(cancel "a7")"},
    {"cancellation_by_number",
     R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":17}})",
     "cancel 17"},
    {"cancellation_without_id",
     R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{}})", ""},
    {"response_from_the_client", R"({"jsonrpc":"2.0","id":18,"result":{}})", ""},
    {"error_from_the_client",
     R"({"jsonrpc":"2.0","id":19,"error":{"code":-32601,"message":"Method not found"}})", ""},
};

// The last argument names each test after its case, so a failure shows as
// AsksForWhatTheLineSays/ping and not as a bare index.
INSTANTIATE_TEST_SUITE_P(Lines, ReadMcpLine, testing::ValuesIn(kLineCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The initialize answer: the version asked for when it is spoken here,
// else the newest; the tools capability, the server's name and version.
TEST(ReadMcpLine, InitializeNegotiatesTheProtocolVersion) {
  // `params` is JSON text placed in the request as it stands; `version` is the protocol version
  // the answer must name.
  struct Case {
    std::string params;
    std::string version;
  };
  // The first four versions are spoken here and come back unchanged. An unknown one, a number in
  // place of a string and a missing member all get the newest, 2025-11-25, and not an error.
  const Case cases[] = {
      {R"({"protocolVersion":"2025-11-25","capabilities":{}})", "2025-11-25"},
      {R"({"protocolVersion":"2025-06-18","capabilities":{}})", "2025-06-18"},
      {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"({"protocolVersion":"2099-01-01"})", "2025-11-25"},
      {R"({"protocolVersion":20250618})", "2025-11-25"},
      {"{}", "2025-11-25"},
  };
  for (const Case& one : cases) {
    // All the cases share one test, so a failure needs this to tell which params it belongs to.
    SCOPED_TRACE(one.params);
    // Kept in a variable because `answer` points into it.
    const auto step = read_mcp_line(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":)" +
                                    one.params + "}");
    const auto* answer = std::get_if<RpcResponse>(&step);
    // Ends the test at once, since the next step dereferences the pointer.
    ASSERT_NE(answer, nullptr);
    // Encoding the answer and parsing it again checks what goes out on the line, without depending
    // on the order of its members.
    auto parsed = valmora::json::parse_json(encode_rpc_response(*answer));
    ASSERT_TRUE(parsed);
    // `got` refers into `parsed`, which lives until the end of this round.
    const auto& got = parsed.value().as_object().find("result")->as_object();
    EXPECT_EQ(got.find("protocolVersion")->as_string(), one.version);
    // Only the presence of the tools capability matters here, not its contents.
    EXPECT_TRUE(got.find("capabilities")->as_object().find("tools") != nullptr);
    const auto& server = got.find("serverInfo")->as_object();
    EXPECT_EQ(server.find("name")->as_string(), "valmora");
    // The test must be built with the same VALMORA_PROJECT_VERSION as the code it tests, or this
    // comparison fails.
    EXPECT_EQ(server.find("version")->as_string(), VALMORA_PROJECT_VERSION);
    // The wording of the instructions is left free; they just may not be empty.
    EXPECT_FALSE(got.find("instructions")->as_string().empty());
  }
}

}  // namespace
