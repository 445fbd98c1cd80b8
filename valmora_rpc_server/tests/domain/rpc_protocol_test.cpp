/*
 * These tests pin the line protocol on its own, without an application: which texts decode to a
 * request and how responses are written back. Most lines go through answer(), which plays a
 * handler that returns the method and params it was given, so a comparison of one output line
 * covers decoding and encoding together. Separate tables probe the nesting limit, and the last
 * tests build records and responses directly to check each half by itself.
 */
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/base/concat.hpp"
#include "valmora/json/json_value.hpp"

namespace valmora::rpc_server::domain {
namespace {

using json::JsonArray;
using json::JsonObject;
using json::JsonValue;

// The id is null even where the line has a readable one: `{"id":1}` lacks its method, and the
// response doesn't give the 1 back.
constexpr std::string_view kParseError =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";

// Decodes `line` and answers it the way the loop would with a handler that
// echoes the method and params as its result, so one response line shows
// everything the decoder took from the request.
std::string answer(std::string_view line) {
  auto request = decode_rpc_request(line);
  if (!request) return encode_rpc_response(RpcResponse::parse_error());
  JsonObject result;
  result.insert_or_assign("method", JsonValue(request->method));
  // Absent params leave the member out of the echo. Since null params decode as absent,
  // `"params":null` gives `{"method":"m"}`, whereas an empty array is kept and shows up as
  // `"params":[]`.
  if (request->params) result.insert_or_assign("params", *request->params);
  return encode_rpc_response(RpcResponse{std::move(request->id), JsonValue(std::move(result)), {}});
}

// The line is an owned string because some rows are assembled or hold raw bytes, while the name
// views a literal and is used for failure messages only.
struct LineCase {
  std::string_view name;
  std::string line;
  std::string response;
};

// Pastes both arguments in unchanged, so they must already be JSON in the encoder's own form.
// ok("1.5", R"({"method":"m"})") gives `{"jsonrpc":"2.0","id":1.5,"result":{"method":"m"}}`.
std::string ok(std::string_view id, std::string_view result) {
  return std::string(R"({"jsonrpc":"2.0","id":)") + std::string(id) + R"(,"result":)" +
         std::string(result) + "}";
}

// A line is either an object or an array of id, method and optional params, and the batch rows
// follow from that. A batch of one is an array with too few elements. A batch of two has the right
// length, but its second element, taken as the method, is an object and not a string. A missing id
// is a parse error, while an id of null is a valid id and is echoed.
std::vector<LineCase> request_lines() {
  // The echoed results for the two methods that most rows send without params.
  const std::string version = R"({"method":"version.get"})";
  const std::string m = R"({"method":"m"})";
  const std::string parse(kParseError);
  return {
      // The version member is neither required nor checked.
      {"with jsonrpc", R"({"jsonrpc":"2.0","id":1,"method":"version.get"})", ok("1", version)},
      {"without jsonrpc", R"({"id":1,"method":"version.get"})", ok("1", version)},
      {"other jsonrpc text", R"({"jsonrpc":"1.0","id":1,"method":"version.get"})",
       ok("1", version)},
      {"numeric jsonrpc", R"({"method":"version.get","jsonrpc":2,"id":1})", ok("1", version)},
      {"members in any order", R"({"params":[1],"method":"m","id":3})",
       ok("3", R"({"method":"m","params":[1]})")},
      {"notification", R"({"jsonrpc":"2.0","method":"version.get"})", parse},
      {"missing method", R"({"id":1})", parse},
      {"null id", R"({"id":null,"method":"m"})", ok("null", m)},
      {"null params are absent", R"({"id":1,"method":"m","params":null})", ok("1", m)},
      {"params sorted", R"({"id":1,"method":"m","params":{"b":[1,2],"a":"x"}})",
       ok("1", R"({"method":"m","params":{"a":"x","b":[1,2]}})")},
      {"empty params kept", R"({"id":1,"method":"m","params":[]})",
       ok("1", R"({"method":"m","params":[]})")},
      {"numeric method", R"({"id":1,"method":5})", parse},
      {"null method", R"({"id":1,"method":null})", parse},
      {"object method", R"({"id":1,"method":{"name":"m"}})", parse},
      {"duplicate id", R"({"id":1,"id":2,"method":"m"})", parse},
      {"duplicate method", R"({"id":1,"method":"m","method":"m"})", parse},
      {"duplicate params, first null", R"({"id":1,"method":"m","params":null,"params":1})", parse},
      {"unknown members repeated and nested",
       R"({"x":1,"x":{"y":[[[{"z":null}]]]},"id":2,"method":"m","x":"z"})", ok("2", m)},
      {"names matched after unescaping", R"({"\u0069d":1,"m\u0065thod":"m"})", ok("1", m)},
      {"names are case-sensitive", R"({"ID":1,"method":"m"})", parse},
      {"method kept as sent", R"({"id":1,"method":" Version.Get\u00e9 "})",
       ok("1", R"({"method":" Version.Geté "})")},
      {"invalid json inside a skipped member", R"({"id":1,"method":"m","x":[1,2}})", parse},
      {"bad number inside a skipped member", R"({"id":1,"method":"m","x":1.2.3})", parse},
      {"lone surrogate inside a skipped member", R"({"id":1,"method":"m","x":"\ud800"})", parse},
      {"trailing comma", R"({"id":1,"method":"m",})", parse},
      {"unterminated object", R"({"id":1,"method":"m")", parse},
      {"positional", R"([1,"version.get"])", ok("1", version)},
      {"positional null params", R"([1,"version.get",null])", ok("1", version)},
      {"positional params", R"([1,"m",{"k":true}])",
       ok("1", R"({"method":"m","params":{"k":true}})")},
      {"positional empty", "[]", parse},
      {"positional one element", "[1]", parse},
      {"positional four elements", R"([1,"m",null,4])", parse},
      {"positional method not a string", "[1,2]", parse},
      {"batch of one", R"([{"jsonrpc":"2.0","id":1,"method":"a"}])", parse},
      {"batch of two", R"([{"id":1,"method":"a"},{"id":2,"method":"b"}])", parse},
      {"number", "1", parse},
      {"string", R"("id")", parse},
      {"null", "null", parse},
      {"true", "true", parse},
      {"empty object", "{}", parse},
      {"empty line", "", parse},
      {"plain text", "hello", parse},
      {"surrounding json whitespace", " \t\r\n{\"id\":1,\"method\":\"m\"} \t\r\n", ok("1", m)},
      {"leading form feed", "\f{\"id\":1,\"method\":\"m\"}", parse},
      {"leading no-break space", "\xC2\xA0{\"id\":1,\"method\":\"m\"}", parse},
      {"second object on the line", R"({"id":1,"method":"m"}{"id":2,"method":"m"})", parse},
      {"text after the request", R"({"id":1,"method":"m"} x)", parse},
      // Ids come back as held: exact 64-bit integers, shortest doubles,
      // members sorted, the last of two equal names kept.
      {"fraction id", R"({"id":1.50,"method":"m"})", ok("1.5", m)},
      {"exponent id", R"({"id":1e3,"method":"m"})", ok("1000.0", m)},
      {"largest unsigned id", R"({"id":18446744073709551615,"method":"m"})",
       ok("18446744073709551615", m)},
      {"beyond 64 bits id", R"({"id":18446744073709551616,"method":"m"})",
       ok("1.8446744073709552e19", m)},
      {"smallest signed id", R"({"id":-9223372036854775808,"method":"m"})",
       ok("-9223372036854775808", m)},
      {"object id", R"({"id":{"b":1,"a":{"d":2,"c":3}},"method":"m"})",
       ok(R"({"a":{"c":3,"d":2},"b":1})", m)},
      {"object id with a repeated name", R"({"id":{"a":1,"a":2},"method":"m"})",
       ok(R"({"a":2})", m)},
      {"array id", R"({"id":[1,[true,{}],"x"],"method":"m"})", ok(R"([1,[true,{}],"x"])", m)},
      {"string id with control characters",
       R"({"id":"a\u0001\u001f\b\f\n\r\t\"\\\/\u007fé\ud83d\ude00","method":"m"})",
       ok("\"a\\u0001\\u001f\\b\\f\\n\\r\\t\\\"\\\\/\x7f\xC3\xA9\xF0\x9F\x98\x80\"", m)},
      {"positional object id", R"([{"z":0,"y":1},"m"])", ok(R"({"y":1,"z":0})", m)},
  };
}

TEST(RpcProtocolTest, AnswersEachRequestLineExactly) {
  // Rows are independent, and EXPECT lets the loop go on, so one run reports every row that fails.
  for (const LineCase& c : request_lines()) {
    EXPECT_EQ(answer(c.line), c.response) << c.name << ": " << c.line;
  }
}

// Returns `depth` arrays inside each other, so nested_arrays(2) is `[[]]`. The innermost one is
// empty, and the text is twice `depth` characters long.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

struct DepthCase {
  std::string_view name;
  std::string line;
  // Only acceptance is recorded here. What a deep id looks like in the response is checked by
  // DeepestIdIsEchoedUnchanged.
  bool decodes;
};

// The request itself is level 1, so id and params may open 126 more levels.
std::vector<DepthCase> depth_lines() {
  // Opens 100,000 arrays and closes none. A skipped member has no depth limit but must still be
  // complete JSON, so the row that ends with this text is refused for being left open and not for
  // its depth.
  const std::string many(100'000, '[');
  std::string deep_jsonrpc;
  // Builds 10,000 objects, each the value of a `jsonrpc` member in the one around it. The name is
  // one the protocol knows, but inside a skipped member it must be passed over like any other.
  for (int i = 0; i < 10'000; ++i) {
    deep_jsonrpc += R"({"jsonrpc":)";
  }
  // The innermost value is null, and the number of closing braces must match the loop count above,
  // or the row would fail as broken JSON.
  deep_jsonrpc += concat({"null", std::string(10'000, '}')});
  return {
      {"id at level 127", concat({R"({"method":"m","id":)", nested_arrays(126), "}"}), true},
      {"id at level 128", concat({R"({"method":"m","id":)", nested_arrays(127), "}"}), false},
      {"params at level 127",
       concat({R"({"id":1,"method":"m","params":)", nested_arrays(126), "}"}), true},
      {"params at level 128",
       concat({R"({"id":1,"method":"m","params":)", nested_arrays(127), "}"}), false},
      {"positional id at level 127", concat({"[", nested_arrays(126), R"(,"m"])"}), true},
      {"positional id at level 128", concat({"[", nested_arrays(127), R"(,"m"])"}), false},
      {"positional params at level 128", concat({R"([1,"m",)", nested_arrays(127), "]"}), false},
      {"skipped member far deeper",
       concat({R"({"id":1,"method":"m","x":)", nested_arrays(100'000), "}"}), true},
      {"jsonrpc deep inside a skipped member", R"({"id":1,"method":"m","x":)" + deep_jsonrpc + "}",
       true},
      {"deep skipped member left open", R"({"id":1,"method":"m","x":)" + many, false},
      {"brackets only", many, false},
      {"brackets closed", nested_arrays(100'000), false},
      {"id left open", R"({"method":"m","id":)" + many, false},
  };
}

// With the request as level 1, nested_arrays(126) reaches level 127 and decodes, and
// nested_arrays(127) reaches 128 and is refused. The positional form counts its outer array in the
// same way.
TEST(RpcProtocolTest, LimitsNestingOfIdAndParamsButNotOfSkippedMembers) {
  for (const DepthCase& c : depth_lines()) {
    // The message gives the name alone, as a line here can be more than 200,000 characters long.
    EXPECT_EQ(decode_rpc_request(c.line).has_value(), c.decodes) << c.name;
  }
}

// The depth table stops at decoding. This sends the deepest accepted id through the encoder as
// well, which has to write all 126 levels back.
TEST(RpcProtocolTest, DeepestIdIsEchoedUnchanged) {
  const std::string id = nested_arrays(126);
  EXPECT_EQ(answer(R"({"method":"m","id":)" + id + "}"), ok(id, R"({"method":"m"})"));
}

// Checks the decoded members directly instead of through the echo. The members arrive in another
// order than the record lists them, so they have to be matched by name.
TEST(RpcProtocolTest, DecodesIntoTheRecord) {
  auto request = decode_rpc_request(R"({"params":{"x":-1},"id":"a","method":"vendor.get"})");
  // Must be an ASSERT, because the request is dereferenced below.
  ASSERT_TRUE(request.has_value());
  JsonObject params;
  params.insert_or_assign("x", JsonValue(-1));
  EXPECT_EQ(*request, (RpcRequest{JsonValue("a"), "vendor.get", JsonValue(params)}));
}

// A parse error takes no id, as there is no request to take it from. The other two are given the
// id they answer, and invalid_params() also takes its message from the caller.
TEST(RpcProtocolTest, BuildsTheStandardErrorResponses) {
  EXPECT_EQ(encode_rpc_response(RpcResponse::parse_error()), kParseError);
  EXPECT_EQ(encode_rpc_response(RpcResponse::method_not_found(JsonValue(7))),
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found"}})");
  EXPECT_EQ(encode_rpc_response(RpcResponse::invalid_params(JsonValue("q"), "missing params")),
            R"({"jsonrpc":"2.0","id":"q","error":{"code":-32602,"message":"missing params"}})");
}

// The encoder writes whichever of result and error is present and doesn't insist on exactly one:
// with both set it writes both, result first, and with neither it stops after the id. A result of
// null counts as present.
TEST(RpcProtocolTest, EncodesEveryPresentMemberOnOneLine) {
  struct Case {
    std::string_view name;
    RpcResponse response;
    std::string_view line;
  };
  const std::vector<Case> cases = {
      {"message escapes keep one line",
       RpcResponse::invalid_params(JsonValue(nullptr), "a\nb\r\"c\"\\ \x01\x7f/é"),
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32602,"message":"a\nb\r\"c\"\\ \u0001)"
       "\x7f/\xC3\xA9\"}}"},
      {"result",
       RpcResponse{JsonValue(JsonArray{JsonValue(1), JsonValue(2.0)}), JsonValue(true), {}},
       R"({"jsonrpc":"2.0","id":[1,2.0],"result":true})"},
      {"server error", RpcResponse{JsonValue(-3), {}, RpcError{kServerErrorCode, "down", {}}},
       R"({"jsonrpc":"2.0","id":-3,"error":{"code":-32000,"message":"down"}})"},
      {"both members", RpcResponse{JsonValue(1), JsonValue(nullptr), RpcError{5, "", {}}},
       R"({"jsonrpc":"2.0","id":1,"result":null,"error":{"code":5,"message":""}})"},
      {"neither member", RpcResponse{JsonValue(1), {}, {}}, R"({"jsonrpc":"2.0","id":1})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_rpc_response(c.response), c.line) << c.name;
  }
}

// write_rpc_response() appends and must neither clear nor overwrite the buffer. The leading `x`
// would be lost if it did.
TEST(RpcProtocolTest, WritesAfterWhatTheBufferHolds) {
  std::string out = "x";
  write_rpc_response(out, RpcResponse::method_not_found(JsonValue(1)));
  EXPECT_EQ(out,
            R"(x{"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found"}})");
}

}  // namespace
}  // namespace valmora::rpc_server::domain
