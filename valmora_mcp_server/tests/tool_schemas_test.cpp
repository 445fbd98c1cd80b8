// The tools' schemas made from an OpenRPC description: the project's own,
// and descriptions with something missing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/tool_schemas.hpp"
#include "valmora/mcp_server/tools_list.hpp"

namespace {

using valmora::json::JsonValue;
using valmora::mcp_server::tools_list_result;

// A text that does not parse is recorded as a failure but does not stop the test: the caller goes
// on with a default JsonValue, the same value at() gives for a missing member.
JsonValue parse(const std::string& text) {
  auto value = valmora::json::parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? value.value() : JsonValue();
}

// The path is fixed when the tests are built. A file that cannot be opened reads as empty text,
// which is no JSON, so parse() reports it.
JsonValue project_openrpc() {
  std::ifstream file(VALMORA_OPENRPC_JSON, std::ios::binary);
  return parse(std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
}

// Gives a reference into `value`, which must outlive it. A missing member, or a `value` that is no
// object, gives the one static default value, so calls can be nested without a check at each
// level: a name absent halfway simply ends in that default.
const JsonValue& at(const JsonValue& value, const std::string& name) {
  static const JsonValue missing;
  const JsonValue* found = value.is_object() ? value.as_object().find(name) : nullptr;
  return found != nullptr ? *found : missing;
}

// Every "$ref" below `value`, and every name it offers under "$defs".
void collect_references(const JsonValue& value, std::vector<std::string>& references) {
  if (value.is_array()) {
    for (const JsonValue& item : value.as_array()) collect_references(item, references);
  }
  if (!value.is_object()) return;
  for (const auto& [name, member] : value.as_object()) {
    // References are only gathered, not followed, so a cycle among them cannot make this recursion
    // endless. A reference used twice is listed twice.
    if (name == "$ref") references.push_back(member.as_string());
    collect_references(member, references);
  }
}

TEST(ToolSchemas, TheProgramHoldsWhatOpenRpcJsonGivesNow) {
  auto made = tools_list_result(project_openrpc());
  ASSERT_TRUE(made) << made.error();
  // Compares the written text, so member order counts as well as content: a change to the
  // description that alters the result fails here until the constant is changed too.
  EXPECT_EQ(valmora::json::to_json(made.value()), valmora::mcp_server::kToolsListResult);
}

// Each output schema stands alone: an object at its root, and every
// reference resolved inside it.
TEST(ToolSchemas, OutputSchemasResolveEveryReferenceInside) {
  auto made = tools_list_result(project_openrpc());
  ASSERT_TRUE(made) << made.error();
  const auto& tools = at(made.value(), "tools").as_array();
  // Stops the test on another count, since tools[0] and tools[2] are read by position below.
  ASSERT_EQ(tools.size(), 3U);
  std::set<std::string> defined_names;
  for (const JsonValue& tool : tools) {
    SCOPED_TRACE(at(tool, "name").as_string());
    const JsonValue& output = at(tool, "outputSchema");
    EXPECT_EQ(at(output, "type"), JsonValue("object"));
    std::vector<std::string> references;
    collect_references(output, references);
    for (const std::string& reference : references) {
      // Must end the test when it fails, because the next line cuts off the eight characters of
      // this prefix: "#/$defs/A" leaves "A".
      ASSERT_TRUE(reference.starts_with("#/$defs/")) << reference;
      // at() gives a default value for an unknown name, so being unequal to it means the
      // definition exists.
      EXPECT_NE(at(at(output, "$defs"), reference.substr(8)), JsonValue()) << reference;
    }
    const JsonValue& input = at(tool, "inputSchema");
    EXPECT_EQ(at(input, "type"), JsonValue("object"));
    EXPECT_TRUE(at(input, "properties").is_object());
  }
  // The prices tool names all eight params; only branchIds is required.
  const JsonValue& prices = at(tools[2], "inputSchema");
  EXPECT_EQ(at(prices, "properties").as_object().size(), 8U);
  EXPECT_EQ(at(prices, "required"), parse(R"(["branchIds"])"));
  EXPECT_EQ(at(at(at(prices, "properties"), "branchIds"), "minItems"), JsonValue(1));
  // The whole schema is compared, so a tool without params must also have no "required" member.
  EXPECT_EQ(at(tools[0], "inputSchema"), parse(R"({"type":"object","properties":{}})"));
}

// An OpenRPC description of one method without params, with the result
// schema and the component schemas given.
std::string description_with(const std::string& method, const std::string& result_schema,
                             const std::string& components) {
  // The arguments are pasted in unescaped, so both schemas must be valid JSON already.
  return R"({"methods":[{"name":")" + method + R"(","params":[],"result":{"name":"r","schema":)" +
         result_schema + R"(}}],"components":{"schemas":)" + components + "}}";
}

TEST(ToolSchemas, ADescriptionWithSomethingMissingFailsWithWhat) {
  struct Case {
    const char* name;
    std::string openrpc;
    std::string message;
  };
  // The descriptions hold one method at most, yet the expected messages name version.get, so it
  // has to be examined before the other tools' methods. The first case also lacks every method,
  // but the missing components must be reported first.
  const Case cases[] = {
      {"no components", R"({"methods":[]})", "openrpc.json: no components.schemas"},
      {"no method", description_with("other.get", "{}", "{}"),
       "openrpc.json, method version.get: not described"},
      {"dangling reference",
       description_with("version.get", R"({"$ref":"#/components/schemas/Gone"})", "{}"),
       "openrpc.json, method version.get: no component schema Gone"},
      {"reference to no component",
       description_with("version.get", R"({"$ref":"other.json#/x"})", "{}"),
       "openrpc.json, method version.get: a $ref that names no component schema"},
      {"result no object", description_with("version.get", R"({"type":"string"})", "{}"),
       "openrpc.json, method version.get: a result that is no object"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    auto made = tools_list_result(parse(one.openrpc));
    // error() may be read only after a failure, so an unexpected success ends the test and the
    // remaining cases do not run.
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), one.message);
  }
}

// References between components, a cycle among them, are all brought under
// $defs once.
TEST(ToolSchemas, ReferencesBetweenComponentsAreFollowed) {
  // R leads to A, A to B, and B back to A; nothing refers to Unused.
  const std::string components =
      R"({"R":{"type":"object","properties":{"a":{"$ref":"#/components/schemas/A"}}},)"
      R"("A":{"type":"array","items":{"$ref":"#/components/schemas/B"}},)"
      R"("B":{"type":"object","properties":{"back":{"$ref":"#/components/schemas/A"}}},)"
      R"("Unused":{"type":"null"}})";
  // Not const, because two more methods are spliced in below: the bracket closing the methods list
  // is replaced by text that ends with a new one.
  std::string openrpc =
      description_with("version.get", R"({"$ref":"#/components/schemas/R"})", components);
  // The other two tools' methods, with plain object results.
  openrpc.replace(openrpc.find("],\"components\""), 1,
                  R"(,{"name":"vendor.get","params":[],"result":{"schema":{"type":"object"}}},)"
                  R"({"name":"product-prices.current-day.get","params":[],"result":{"schema":)"
                  R"({"type":"object"}}}])");
  auto made = tools_list_result(parse(openrpc));
  ASSERT_TRUE(made) << made.error();
  // R, the result's own schema, becomes the root itself and gets no entry under "$defs". A and B
  // appear there once each with their references rewritten, and Unused is left out.
  EXPECT_EQ(at(at(made.value(), "tools").as_array()[0], "outputSchema"),
            parse(R"({"type":"object","properties":{"a":{"$ref":"#/$defs/A"}},"$defs":{)"
                  R"("A":{"type":"array","items":{"$ref":"#/$defs/B"}},)"
                  R"("B":{"type":"object","properties":{"back":{"$ref":"#/$defs/A"}}}}})"));
}

}  // namespace
