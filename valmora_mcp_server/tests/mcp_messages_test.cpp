// Each kind of input line and what it asks for: an answer now, a tool call
// for the application, a cancellation, or nothing.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/mcp_messages.hpp"
#include "valmora/mcp_server/tools_list.hpp"

namespace {

using valmora::mcp_server::CancelRequest;
using valmora::mcp_server::Era;
using valmora::mcp_server::McpSession;
using valmora::mcp_server::NoAnswer;
using valmora::mcp_server::read_mcp_line;
using valmora::mcp_server::ToolCallRequest;
using valmora::rpc_server::domain::encode_rpc_response;
using valmora::rpc_server::domain::RpcResponse;

// The step as one text: the answer line, "call METHOD ID PARAMS" (with
// " modern" after it for a modern call, " progress TOKEN" for one that
// named a progress token), "cancel ID" or "" for nothing.
std::string describe(const valmora::mcp_server::McpStep& step) {
  // Tries the alternatives in turn and leaves CancelRequest for last, where std::get throws if the
  // step holds anything else. Having one text for each step lets a table compare answers, calls
  // and cancellations alike.
  if (std::holds_alternative<NoAnswer>(step)) return "";
  if (const auto* answer = std::get_if<RpcResponse>(&step)) return encode_rpc_response(*answer);
  if (const auto* call = std::get_if<ToolCallRequest>(&step)) {
    const auto& request = call->request;
    // A "-" stands for absent params, which keeps them apart from an empty object, written "{}". A
    // version_get call with id "v" and no arguments thus reads `call version.get "v" -`. The
    // parentheses around each choice are needed because + binds tighter than ?:.
    return "call " + request.method + " " + valmora::json::to_json(request.id) + " " +
           (request.params ? valmora::json::to_json(*request.params) : "-") +
           (call->era == Era::Modern ? " modern" : "") +
           (call->progress_token ? " progress " + valmora::json::to_json(*call->progress_token)
                                 : "");
  }
  // The id is written as JSON, so the text "a7" keeps its quotes and the number 17 has none; a
  // cancellation must keep that difference to match its request.
  return "cancel " + valmora::json::to_json(std::get<CancelRequest>(step).request_id);
}

// The name becomes part of a GoogleTest test name, so it must be unique and hold only letters,
// digits and underscores. The tables further down use their names only for traces and can use
// spaces.
struct LineCase {
  const char* name;
  std::string line;
  std::string expected;
};

// `id` is raw JSON: a text id must bring its own quotes, and "null" stands for an id that could
// not be used. `message` is not escaped here, so a message with quotation marks must come already
// escaped.
std::string error(const std::string& id, int code, const std::string& message) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":)" + std::to_string(code) +
         R"(,"message":")" + message + "\"}}";
}

// `value` is raw JSON too, placed whole as the result. The members stand in the order the encoder
// writes them, since answers are compared as text.
std::string result(const std::string& id, const std::string& value) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":)" + value + "}";
}

// Only carries the parameter. Its cases run under the suite name "Lines/ReadMcpLine", apart from
// the plain TESTs below that are named ReadMcpLine.
class ReadMcpLine : public testing::TestWithParam<LineCase> {};

// A session after initialize agreed on 2025-11-25.
McpSession initialized_session() { return McpSession{"2025-11-25"}; }

// The session is made anew for each line because read_mcp_line may change it; no case can then
// depend on one before it.
TEST_P(ReadMcpLine, AsksForWhatTheLineSays) {
  McpSession session = initialized_session();
  EXPECT_EQ(describe(read_mcp_line(GetParam().line, session)), GetParam().expected);
}

// An id that is text or a number is echoed even when the rest of the request is invalid: a line
// without `jsonrpc` but with id 13 is refused under 13. Text that does not parse, a batch, and a
// null or object id are refused under null. Notifications and the client's own responses get no
// answer, even when the method is unknown or the params are a list. A progress token of 1.5 is
// dropped and the call still goes ahead. Arguments come out with `branchIds` before `size`
// although the line sent them the other way round.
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
    {"call_with_a_progress_token",
     R"({"jsonrpc":"2.0","id":20,"method":"tools/call","params":{"name":"version_get","_meta":{"progressToken":"t1"}}})",
     R"(call version.get 20 - progress "t1")"},
    {"call_with_a_progress_token_that_is_an_integer",
     R"({"jsonrpc":"2.0","id":21,"method":"tools/call","params":{"name":"version_get","_meta":{"progressToken":-7}}})",
     "call version.get 21 - progress -7"},
    {"call_with_a_progress_token_that_is_neither",
     R"({"jsonrpc":"2.0","id":22,"method":"tools/call","params":{"name":"version_get","_meta":{"progressToken":1.5}}})",
     "call version.get 22 -"},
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
    {"unknown_method", R"({"jsonrpc":"2.0","id":11,"method":"no/such/method"})",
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

// Names each test after its case instead of its index, so a failure shows as, say,
// "Lines/ReadMcpLine.AsksForWhatTheLineSays/ping".
INSTANTIATE_TEST_SUITE_P(Lines, ReadMcpLine, testing::ValuesIn(kLineCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The initialize answer: the version asked for when it is spoken here,
// else the newest; the tools capability, the server's name and version.
TEST(ReadMcpLine, InitializeNegotiatesTheProtocolVersion) {
  // `params` is raw JSON set into the initialize line. `version` is expected twice, in the answer
  // and in the session.
  struct Case {
    std::string params;
    std::string version;
  };
  // Four legacy versions are echoed as asked. Whatever else is sent falls back to 2025-11-25
  // without an error: an unknown date, the number 20250618, which is not read as a date, or no
  // version at all.
  const Case cases[] = {
      {R"({"protocolVersion":"2025-11-25","capabilities":{}})", "2025-11-25"},
      {R"({"protocolVersion":"2025-06-18","capabilities":{}})", "2025-06-18"},
      {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"({"protocolVersion":"2099-01-01"})", "2025-11-25"},
      // The modern revision is never agreed on this way.
      {R"({"protocolVersion":"2026-07-28"})", "2025-11-25"},
      {R"({"protocolVersion":20250618})", "2025-11-25"},
      {"{}", "2025-11-25"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.params);
    // Starts with no agreed version, so the one checked below can only come from this line.
    McpSession session;
    const auto step = read_mcp_line(
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":)" + one.params + "}", session);
    // The session is checked as well as the answer because later requests are served by what the
    // session holds; the two must agree, or the client would speak one revision and the server
    // another.
    EXPECT_EQ(session.legacy_version, one.version);
    const auto* answer = std::get_if<RpcResponse>(&step);
    ASSERT_NE(answer, nullptr);
    // Read member by member instead of compared whole, which leaves the wording of the
    // instructions free to change.
    auto parsed = valmora::json::parse_json(encode_rpc_response(*answer));
    ASSERT_TRUE(parsed);
    const auto& got = parsed.value().as_object().find("result")->as_object();
    EXPECT_EQ(got.find("protocolVersion")->as_string(), one.version);
    const auto& offered = got.find("capabilities")->as_object();
    // Only the presence of each capability is checked, not what its object holds.
    for (const char* capability : {"tools", "resources", "prompts", "completions"}) {
      EXPECT_TRUE(offered.find(capability) != nullptr) << capability;
    }
    const auto& server = got.find("serverInfo")->as_object();
    EXPECT_EQ(server.find("name")->as_string(), "valmora");
    // The version is a macro given by the build. It must be a string literal, as a later test
    // joins it to the literals around it.
    EXPECT_EQ(server.find("version")->as_string(), VALMORA_PROJECT_VERSION);
    EXPECT_FALSE(got.find("instructions")->as_string().empty());
  }
}

// How a request's revision is found: a version in `_meta` makes it modern,
// initialize makes the session legacy, and a request with neither is told
// both ways in. Each case runs on a new session, after the lines before it.
TEST(ReadMcpLine, ServesEachRequestUnderItsRevision) {
  // A bare `_meta` member without braces around it, so that it can stand alone in the params or
  // follow a tool's name. An empty capabilities object is enough: what must be there is the
  // object, not any entry in it.
  const std::string modern_meta =
      R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
      R"("io.modelcontextprotocol/clientCapabilities":{}})";
  // The matching member that modern results carry back, also without outer braces. The compiler
  // joins the version macro with the raw literals on either side into one string.
  const std::string server_meta =
      R"("_meta":{"io.modelcontextprotocol/serverInfo":{"name":"valmora","title":"valmora )"
      R"(retail prices","version":")" VALMORA_PROJECT_VERSION R"("}})";
  // Drops the opening brace so that the list's members can follow those a modern result adds. From
  // `{A}` it leaves `A}`, and the expected text becomes `{modern members,A}`. The closing brace is
  // still in it, which is why the modern list cases add none.
  const std::string tools = std::string(valmora::mcp_server::kToolsListResult).substr(1);
  // The backslashes are meant to stay: in a raw literal they reach the text as written, and there
  // they are the JSON escapes that the encoded answer holds, since error() escapes nothing.
  const std::string no_revision =
      R"(Invalid params: no protocol revision is in use: send initialize first (revisions )"
      R"(2025-11-25 and before), or name the revision in the params of every request as )"
      R"(\"_meta\": {\"io.modelcontextprotocol/protocolVersion\": \"2026-07-28\", )"
      R"(\"io.modelcontextprotocol/clientCapabilities\": {...}})";
  // Read first in the cases that need a legacy session; it leaves 2025-11-25 agreed.
  const std::string initialize =
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})";
  const auto unsupported = [](const std::string& id, const std::string& requested) {
    // Built apart from error() because this error carries `data`. `requested` is raw JSON, so a
    // version that is no text comes back as it was sent, such as [2026]. Only the modern revision
    // is listed as supported, since legacy ones are agreed on through initialize.
    return R"({"jsonrpc":"2.0","id":)" + id +
           R"(,"error":{"code":-32022,"message":"Unsupported protocol version","data":{)"
           R"("requested":)" +
           requested + R"(,"supported":["2026-07-28"]}}})";
  };
  // A new session has no agreed version; the lines in `before` are what give it one.
  struct Case {
    const char* name;
    std::vector<std::string> before;  // lines read first, their answers unchecked
    std::string line;
    std::string expected;
  };
  // A version in `_meta` decides over the session: a modern list after initialize still gets the
  // modern result, and 2025-11-25 in `_meta` is refused even where initialize agreed on it. The
  // version is judged before the capabilities, so 2099-01-01 without them is reported as
  // unsupported, while 2026-07-28 without them is told what `_meta` lacks. A `_meta` with just a
  // progress token leaves the call legacy. Ping is answered with no revision at all, but
  // server/discover is an unknown method in a legacy session.
  const std::vector<Case> cases = {
      {"a list before initialize",
       {},
       R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})",
       error("1", -32602, no_revision)},
      {"a call before initialize",
       {},
       R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"version_get"}})",
       error("1", -32602, no_revision)},
      {"ping before initialize",
       {},
       R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
       result("1", "{}")},
      {"a list after initialize",
       {initialize},
       R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})",
       result("1", std::string(valmora::mcp_server::kToolsListResult))},
      {"discovery in a legacy session",
       {initialize},
       R"({"jsonrpc":"2.0","id":1,"method":"server/discover"})",
       error("1", -32601, "Method not found")},
      {"a modern list",
       {},
       R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{)" + modern_meta + "}}",
       result("1", R"({"resultType":"complete","ttlMs":3600000,"cacheScope":"public",)" +
                       server_meta + "," + tools)},
      {"a modern list after initialize",
       {initialize},
       R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{)" + modern_meta + "}}",
       result("1", R"({"resultType":"complete","ttlMs":3600000,"cacheScope":"public",)" +
                       server_meta + "," + tools)},
      {"a modern call",
       {},
       R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"vendor_get",)" +
           modern_meta + "}}",
       "call vendor.get 2 - modern"},
      {"a modern ping",
       {},
       R"({"jsonrpc":"2.0","id":3,"method":"ping","params":{)" + modern_meta + "}}",
       result("3", R"({"resultType":"complete",)" + server_meta + "}")},
      {"discovery",
       {},
       R"({"jsonrpc":"2.0","id":4,"method":"server/discover","params":{)" + modern_meta + "}}",
       result("4",
              R"({"resultType":"complete","ttlMs":3600000,"cacheScope":"public",)" + server_meta +
                  R"(,"capabilities":{"completions":{},"prompts":{},"resources":{},"tools":{}},)"
                  R"("instructions":")" +
                  "INSTRUCTIONS" + R"(","supportedVersions":["2026-07-28"]})")},
      {"a modern request without the client's capabilities",
       {},
       R"({"jsonrpc":"2.0","id":5,"method":"tools/list","params":{"_meta":{)"
       R"("io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})",
       error("5", -32602,
             "Invalid params: _meta must hold io.modelcontextprotocol/clientCapabilities, an "
             "object")},
      {"a legacy version in _meta",
       {initialize},
       R"({"jsonrpc":"2.0","id":6,"method":"tools/list","params":{"_meta":{)"
       R"("io.modelcontextprotocol/protocolVersion":"2025-11-25",)"
       R"("io.modelcontextprotocol/clientCapabilities":{}}}})",
       unsupported("6", R"("2025-11-25")")},
      {"an unknown version in _meta",
       {},
       R"({"jsonrpc":"2.0","id":7,"method":"server/discover","params":{"_meta":{)"
       R"("io.modelcontextprotocol/protocolVersion":"2099-01-01"}}})",
       unsupported("7", R"("2099-01-01")")},
      {"a version that is no text",
       {},
       R"({"jsonrpc":"2.0","id":8,"method":"tools/list","params":{"_meta":{)"
       R"("io.modelcontextprotocol/protocolVersion":[2026]}}})",
       unsupported("8", "[2026]")},
      {"a legacy progress token alone",
       {initialize},
       R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"version_get",)"
       R"("_meta":{"progressToken":"t"}}})",
       R"(call version.get 9 - progress "t")"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    McpSession session;
    // Read only for what they leave in the session, in order and before the line under test; their
    // answers are dropped on purpose.
    for (const std::string& line : one.before) (void)read_mcp_line(line, session);
    std::string got = describe(read_mcp_line(one.line, session));
    // The instructions are prose of their own, checked elsewhere.
    const std::size_t instructions = got.find(R"("instructions":")");
    // Steps without instructions, such as calls and errors, are compared untouched.
    if (instructions != std::string::npos) {
      // 16 is the length of `"instructions":"`: twelve letters, three quotation marks and a colon.
      // `start` is thus the first character of the prose.
      const std::size_t start = instructions + 16;
      // Replaces all up to the next quotation mark, so `"instructions":"abc"` has three characters
      // swapped for the placeholder that the discovery case expects. This relies on the prose
      // holding no quotation mark, as an escaped one would end the replacement early and the
      // comparison would fail.
      got.replace(start, got.find('"', start) - start, "INSTRUCTIONS");
    }
    EXPECT_EQ(got, one.expected);
  }
}

}  // namespace
