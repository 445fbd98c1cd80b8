// The branch list as a resource, the prompt, and completion of its city:
// what each request asks for, and the answers made from the application's
// response to vendor.get.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "valmora/base/concat.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/mcp_messages.hpp"
#include "valmora/mcp_server/vendor_list_uses.hpp"

namespace valmora::mcp_server {
namespace {

using json::JsonValue;
using rpc_server::domain::encode_rpc_response;
using rpc_server::domain::EncodedJson;
using rpc_server::domain::RpcError;
using rpc_server::domain::RpcResponse;

// Two bare members with no braces around them, to be pasted into the params of line_of. A caller
// that puts another member in front has to add the comma itself. In the table below, the modern
// cases differ from the legacy ones by this text alone, as the session is the same for all.
const std::string kModernMeta =
    R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
    R"("io.modelcontextprotocol/clientCapabilities":{}})";

// A step as one text: the answer line, "branches USE PREFIX" for a request
// answered from the branch list, or "other".
std::string describe(const McpStep& step) {
  if (const auto* answer = std::get_if<RpcResponse>(&step)) return encode_rpc_response(*answer);
  if (const auto* branches = std::get_if<BranchListRequest>(&step)) {
    // With an empty prefix, two spaces meet in the text, which is why the case that reads the
    // branch list expects "branches resource  vendor.get 1". The id is written as JSON, so the
    // number 5 prints as a bare 5.
    return std::string("branches ") +
           (branches->use == BranchListUse::Resource ? "resource" : "city") + " " +
           branches->city_prefix + " " + branches->request.method + " " +
           json::to_json(branches->request.id);
  }
  // No expected text contains this word, so a step of another kind fails its case.
  return "other";
}

// Builds one request line by pasting text, with nothing escaped. The id goes in as raw JSON, the
// method gets its quotes here, and params is a list of members without braces, so an empty string
// gives "params":{}.
std::string line_of(const std::string& id, const std::string& method, const std::string& params) {
  return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + R"(","params":{)" + params +
         "}}";
}

// What each request asks for in a legacy session, and under the modern
// revision where the two differ.
TEST(VendorListUses, EachRequestAsksForWhatItSays) {
  // Ends in a comma, so a further member must follow it in params, or the line is not valid JSON.
  const std::string completion_ref = R"("ref":{"type":"ref/prompt","name":"cheapest_today"},)";
  struct Case {
    const char* name;
    std::string line;
    std::string expected;  // a part of the answer, or the whole step
    // When true, the described step must equal the expected text. Cases with long answers set it
    // to false, and the expected text then only has to occur somewhere in the step.
    bool whole = true;
  };
  // Each case has its own id, so the answers written out in full also show that the id comes back
  // unchanged. Cases 2 and 3 are a pair: an unknown resource is -32002 in the legacy session and
  // -32602 with the modern members, with the uri under data both times.
  const std::vector<Case> cases = {
      {"reading the branch list",
       line_of("1", "resources/read", R"("uri":"valmora://vendor-branches")"),
       R"(branches resource  vendor.get 1)"},
      {"an unknown resource", line_of("2", "resources/read", R"("uri":"file:///etc/passwd")"),
       R"({"jsonrpc":"2.0","id":2,"error":{"code":-32002,"message":"Resource not found: )"
       R"(file:///etc/passwd; the one resource is valmora://vendor-branches","data":{"uri":)"
       R"("file:///etc/passwd"}}})"},
      {"an unknown resource, modern",
       line_of("3", "resources/read", R"("uri":"x:y",)" + kModernMeta),
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"Resource not found: x:y; the )"
       R"(one resource is valmora://vendor-branches","data":{"uri":"x:y"}}})"},
      {"a read without a uri", line_of("4", "resources/read", ""),
       R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Invalid params: uri must be )"
       R"(a string"}})"},
      {"a city completion",
       line_of("5", "completion/complete",
               completion_ref + R"("argument":{"name":"city","value":"Gr"})"),
       R"(branches city Gr vendor.get 5)"},
      {"a product completion offers nothing",
       line_of("6", "completion/complete",
               completion_ref + R"("argument":{"name":"product","value":"mi"})"),
       R"({"jsonrpc":"2.0","id":6,"result":{"completion":{"hasMore":false,"total":0,"values":[]}}})"},
      {"a completion of another prompt",
       line_of("7", "completion/complete",
               R"("ref":{"type":"ref/prompt","name":"x"},"argument":{"name":"city","value":""})"),
       R"("code":-32602)", false},
      {"a completion of a resource template",
       line_of("8", "completion/complete",
               R"("ref":{"type":"ref/resource","uri":"x"},"argument":{"name":"city","value":""})"),
       R"("code":-32602)", false},
      {"a completion without its argument",
       line_of("9", "completion/complete", completion_ref + R"("x":1)"),
       R"({"jsonrpc":"2.0","id":9,"error":{"code":-32602,"message":"Invalid params: argument )"
       R"(must have a name and a value, both strings"}})"},
      {"the prompt",
       line_of("10", "prompts/get",
               R"("name":"cheapest_today","arguments":{"product":"Vollmilch"})"),
       R"(Find where \"Vollmilch\" costs the least today.\n1. Call vendor_get and take the )"
       R"(branch_id of each branch.\n2.)",
       false},
      {"the prompt for a city",
       line_of("11", "prompts/get",
               R"("name":"cheapest_today","arguments":{"product":"Butter","city":"Graz"})"),
       R"(costs the least today in \"Graz\".\n1. Call vendor_get and take the branch_id of each )"
       R"(branch whose address.city is that city)",
       false},
      {"the prompt without its product",
       line_of("12", "prompts/get", R"("name":"cheapest_today","arguments":{"city":"Graz"})"),
       R"({"jsonrpc":"2.0","id":12,"error":{"code":-32602,"message":"Invalid params: )"
       R"(cheapest_today needs the argument product, a text"}})"},
      {"another prompt", line_of("13", "prompts/get", R"("name":"x")"),
       R"({"jsonrpc":"2.0","id":13,"error":{"code":-32602,"message":"Unknown prompt: x; the one )"
       R"(prompt is cheapest_today"}})"},
      {"the resource list", line_of("14", "resources/list", ""), R"("resources":[{"description":)",
       false},
      {"the prompt list, modern", line_of("15", "prompts/list", kModernMeta),
       R"({"jsonrpc":"2.0","id":15,"result":{"resultType":"complete","ttlMs":3600000,)"
       R"("cacheScope":"public",)",
       false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    // A new session for each case, so that no case depends on the lines read before it. It starts
    // at the legacy version for the modern cases too.
    McpSession session{"2025-11-25"};
    const std::string got = describe(read_mcp_line(one.line, session));
    if (one.whole) {
      EXPECT_EQ(got, one.expected);
    } else {
      // The whole step is printed on failure, since a failed search alone would only report a
      // position.
      EXPECT_NE(got.find(one.expected), std::string::npos) << got;
    }
  }
}

// The application's successful response, always with id 7, which the expected answers repeat. The
// argument must be a complete JSON array, as it is pasted into the result as it stands.
RpcResponse vendors_answer(std::string vendors_json) {
  return RpcResponse{JsonValue(7), EncodedJson{R"({"vendors":)" + std::move(vendors_json) + "}"},
                     std::nullopt};
}

// The city is pasted in unescaped, so it must hold no quote or backslash.
std::string vendor(const std::string& city) {
  return R"({"address":{"city":")" + city + R"(","street_number":"1"},"branch_id":"1"})";
}

// Completion offers each city of the branch list once, sorted, that starts
// with the prefix whatever its case, and fills the cache.
TEST(VendorListUses, CompletionOffersTheCitiesOfTheBranchList) {
  // Six records that give three cities: the second Wien is a duplicate, one city is empty, and the
  // last record has no address at all.
  const std::string branches =
      concat({"[", vendor("Wien"), ",", vendor("Graz"), ",", vendor("Wien"), ",",
              vendor("Wiener Neustadt"), ",", vendor(""), R"(,{"branch_id":"9"}])"});
  struct Case {
    std::string prefix;
    std::string completion;
  };
  // The total counts the cities that match, not all that are known: "wi" matches Wien and Wiener
  // Neustadt but not Graz, so it is 2.
  const std::vector<Case> cases = {
      {"", R"({"hasMore":false,"total":3,"values":["Graz","Wien","Wiener Neustadt"]})"},
      {"wi", R"({"hasMore":false,"total":2,"values":["Wien","Wiener Neustadt"]})"},
      {"WIENER", R"({"hasMore":false,"total":1,"values":["Wiener Neustadt"]})"},
      {"Linz", R"({"hasMore":false,"total":0,"values":[]})"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.prefix);
    // Empty for each case, so each one has to fill it from the response.
    CityCache cache;
    const RpcResponse answer = branch_list_answer(BranchListUse::CityCompletion, one.prefix,
                                                  Era::Legacy, vendors_answer(branches), cache);
    EXPECT_EQ(encode_rpc_response(answer),
              R"({"jsonrpc":"2.0","id":7,"result":{"completion":)" + one.completion + "}}");
    // The cache holds all the cities whatever the prefix was. Even "Linz", which matches none,
    // leaves the three of them for later completions.
    EXPECT_EQ(cache.cities, (std::vector<std::string>{"Graz", "Wien", "Wiener Neustadt"}));
    EXPECT_TRUE(cache.fresh(std::chrono::steady_clock::now()));
  }
}

// With more matches than one answer may carry, the values are cut at the limit while the total
// still counts all 150. The limit has to stay below 150 for hasMore to be true here.
TEST(VendorListUses, CompletionSaysHowManyMoreThereAre) {
  std::vector<std::string> cities;
  cities.reserve(150);
  // Starting at 1000 keeps every number at four digits, so "City 1000" to "City 1149" are distinct
  // and already in text order.
  for (int i = 0; i < 150; ++i) cities.push_back("City " + std::to_string(1000 + i));
  const RpcResponse answer = city_completion(JsonValue(1), cities, "c");
  auto parsed = json::parse_json(encode_rpc_response(answer));
  // Stops the test here on a parse failure, before the value is taken out below.
  ASSERT_TRUE(parsed);
  const auto& completion =
      parsed.value().as_object().find("result")->as_object().find("completion")->as_object();
  EXPECT_EQ(completion.find("values")->as_array().size(), kMostCompletionValues);
  EXPECT_EQ(completion.find("total")->as_unsigned(), 150U);
  EXPECT_TRUE(completion.find("hasMore")->as_bool());
}

// The resource is vendor_get's result as text; a failing branch list is
// -32603 with the source's message, for the resource and the completion.
TEST(VendorListUses, TheResourceIsTheBranchListsText) {
  // Shared by all the calls of this test, none of which may fill it.
  CityCache cache;
  const std::string branches = concat({"[", vendor("Graz"), "]"});
  const RpcResponse read =
      branch_list_answer(BranchListUse::Resource, "", Era::Modern, vendors_answer(branches), cache);
  std::string text;
  // The branch list is itself JSON carried inside a JSON string, so its quotes are escaped once
  // more. The outer quotes are written here too, which is why the expected text below adds none
  // around it.
  json::write_json_string(text, R"({"vendors":)" + branches + "}");
  const std::string encoded = encode_rpc_response(read);
  // 300000 ms is five minutes, against the 3600000 ms, one hour, expected of the prompt list
  // above.
  EXPECT_NE(encoded.find(R"("ttlMs":300000,"cacheScope":"public",)"), std::string::npos) << encoded;
  EXPECT_NE(encoded.find(R"("contents":[{"mimeType":"application/json","text":)" + text +
                         R"(,"uri":"valmora://vendor-branches"}])"),
            std::string::npos)
      << encoded;
  // Reading the resource leaves the cache alone, although the same response would fill it in a
  // completion.
  EXPECT_FALSE(cache.filled);

  // Has an error and no result. Its code, -32000, must not reach the client: the answers below
  // carry -32603 with the message and id kept.
  const RpcResponse failed{JsonValue(8), std::nullopt,
                           RpcError{-32000, "Vendor source is unavailable: down", {}}};
  for (const BranchListUse use : {BranchListUse::Resource, BranchListUse::CityCompletion}) {
    EXPECT_EQ(encode_rpc_response(branch_list_answer(use, "", Era::Modern, failed, cache)),
              R"({"jsonrpc":"2.0","id":8,"error":{"code":-32603,"message":"Vendor source is )"
              R"(unavailable: down"}})");
  }
  // Checked after both uses, because a city completion does fill the cache when the branch list
  // arrives.
  EXPECT_FALSE(cache.filled);
}

}  // namespace
}  // namespace valmora::mcp_server
