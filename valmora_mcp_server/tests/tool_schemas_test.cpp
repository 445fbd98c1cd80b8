// The tools' schemas made from an OpenRPC description: the rules that hold
// for every schema of the project's own, and descriptions with something
// missing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/schema_for_models.hpp"
#include "valmora/mcp_server/tool_catalogue.hpp"
#include "valmora/mcp_server/tool_schemas.hpp"
#include "valmora/mcp_server/tools_list.hpp"

namespace {

using valmora::json::JsonArray;
using valmora::json::JsonObject;
using valmora::json::JsonValue;
using valmora::mcp_server::kLargestExactInteger;
using valmora::mcp_server::tools_list_result;

// Invalid text is reported with its content and replaced by a default value, so the test goes on
// and its later checks run against that.
JsonValue parse(const std::string& text) {
  auto value = valmora::json::parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? value.value() : JsonValue();
}

// The path is a macro set by the build. A file that cannot be opened reads as empty text, which
// parse then reports as a failure.
JsonValue project_openrpc() {
  std::ifstream file(VALMORA_OPENRPC_JSON, std::ios::binary);
  return parse(std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
}

// The tools as the program lists them.
JsonArray listed_tools() {
  // Reads the constant compiled into the program, not a freshly generated list. Without a tools
  // array the result is empty, which the tests that assert three tools catch. The array is
  // returned by value, so a caller that keeps one tool has to copy it out.
  const JsonValue listed = parse(std::string(valmora::mcp_server::kToolsListResult));
  const JsonValue* tools = listed.is_object() ? listed.as_object().find("tools") : nullptr;
  return tools != nullptr && tools->is_array() ? tools->as_array() : JsonArray{};
}

// A value that is no object counts as having no members, so calls can be nested over several
// levels and a gap at any level ends in the same default value. Comparing with JsonValue()
// therefore checks that a member is absent.
const JsonValue& at(const JsonValue& value, const std::string& name) {
  static const JsonValue missing;
  const JsonValue* found = value.is_object() ? value.as_object().find(name) : nullptr;
  return found != nullptr ? *found : missing;
}

std::string name_of(const JsonValue& tool) { return at(tool, "name").as_string(); }

using Visit = std::function<void(const std::string& path, const JsonObject& object)>;

// Visits every object at or below `value`, with its path.
void each_object(const JsonValue& value, const std::string& path, const Visit& visit) {
  // Array elements add their index to the path, as in "anyOf[0]"; the array itself is not passed
  // to visit, only objects are.
  if (value.is_array()) {
    for (std::size_t i = 0; i < value.as_array().size(); ++i) {
      each_object(value.as_array()[i], path + "[" + std::to_string(i) + "]", visit);
    }
  }
  if (!value.is_object()) return;
  // An object is visited before its members. The walk knows nothing of schemas, so it also passes
  // maps such as properties, whose keys are names chosen by the description; a visitor has to
  // allow for that.
  visit(path, value.as_object());
  for (const auto& [name, member] : value.as_object()) {
    std::string inner = path;
    inner += '.';
    inner += name;
    each_object(member, inner, visit);
  }
}

// Every "$ref" below `value`.
std::vector<std::string> references_in(const JsonValue& value) {
  // Duplicates are kept, in the order of the walk; a caller that follows references must drop
  // repeats itself.
  std::vector<std::string> references;
  each_object(value, "", [&](const std::string&, const JsonObject& object) {
    if (const JsonValue* reference = object.find("$ref")) {
      references.push_back(reference->as_string());
    }
  });
  return references;
}

// The texts are compared exactly, so a change to openrpc.json or to the generator that alters the
// list fails here until the constant is made anew.
TEST(ToolSchemas, TheProgramHoldsWhatOpenRpcJsonGivesNow) {
  auto made = tools_list_result(project_openrpc());
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(valmora::json::to_json(made.value()), valmora::mcp_server::kToolsListResult);
}

// Hosts assume the worst of a hint left out; every tool only reads.
TEST(ToolSchemas, EveryToolHasAllFourAnnotations) {
  const JsonArray tools = listed_tools();
  // The count is asserted first, as the loop below would pass on an empty list.
  ASSERT_EQ(tools.size(), 3U);
  for (const JsonValue& tool : tools) {
    // The whole object is compared, so an extra annotation fails as well as a missing one.
    EXPECT_EQ(at(tool, "annotations"),
              parse(R"({"readOnlyHint":true,"destructiveHint":false,"idempotentHint":true,)"
                    R"("openWorldHint":true})"))
        << name_of(tool);
  }
}

// What clients convert badly is nowhere: a type list, alternatives in an
// argument, a bound beyond what a double holds exactly.
TEST(ToolSchemas, NoSchemaHoldsWhatClientsConvertBadly) {
  for (const JsonValue& tool : listed_tools()) {
    for (const char* schema : {"inputSchema", "outputSchema"}) {
      // Alternatives are banned in arguments only; results need anyOf for their nullable members.
      const bool is_input = std::string(schema) == "inputSchema";
      each_object(
          at(tool, schema), name_of(tool) + "." + schema,
          [&](const std::string& path, const JsonObject& object) {
            const JsonValue* type = object.find("type");
            // Only an array is refused: in a properties map, "type" could be the name of a
            // property and hold a schema.
            EXPECT_FALSE(type != nullptr && type->is_array()) << path;
            if (is_input) {
              EXPECT_EQ(object.find("anyOf"), nullptr) << path;
              EXPECT_EQ(object.find("oneOf"), nullptr) << path;
            }
            if (const JsonValue* maximum = object.find("maximum")) {
              // A maximum written as a fraction or below zero fails as well, since it is not held
              // as an unsigned integer.
              EXPECT_TRUE(maximum->is_unsigned() && maximum->as_unsigned() <= kLargestExactInteger)
                  << path;
            }
          });
    }
  }
}

// Each argument has one type; only what the method needs is required, and
// sortOrder offers its two words alone.
TEST(ToolSchemas, ArgumentsAreTheParamsWithOneTypeEach) {
  // The descriptions are read from openrpc.json and the tools from the program, so this compares
  // the finished schemas with their source.
  const JsonValue openrpc = project_openrpc();
  const JsonArray tools = listed_tools();
  ASSERT_EQ(tools.size(), 3U);
  for (std::size_t i = 0; i < tools.size(); ++i) {
    SCOPED_TRACE(name_of(tools[i]));
    const JsonValue& input = at(tools[i], "inputSchema");
    EXPECT_EQ(at(input, "type"), JsonValue("object"));
    std::set<std::string> names;
    for (const auto& [name, property] : at(input, "properties").as_object()) {
      names.insert(name);
      EXPECT_TRUE(at(property, "type").is_string()) << name;
      EXPECT_TRUE(at(property, "description").is_string()) << name;
    }
    // Points into openrpc, which lives to the end of the test. Methods are matched by turning
    // their names into tool names, so the order in openrpc.json does not matter.
    const JsonValue* method = nullptr;
    for (const JsonValue& described : at(openrpc, "methods").as_array()) {
      if (valmora::mcp_server::tool_name(at(described, "name").as_string()) == name_of(tools[i])) {
        method = &described;
      }
    }
    ASSERT_NE(method, nullptr);
    std::set<std::string> params;
    JsonArray required;
    for (const JsonValue& param : at(*method, "params").as_array()) {
      params.insert(at(param, "name").as_string());
      // A param without "required" gives the default value, which is not true, and so counts as
      // optional. The names are gathered in the order of the params, and the comparison below is
      // of arrays, so that order must be kept.
      if (at(param, "required") == JsonValue(true)) required.push_back(at(param, "name"));
    }
    // The prices tool adds the server's own argument.
    if (i == 2) params.insert("fields");
    // Equal sets mean that no param is lost and that no argument is added beyond fields.
    EXPECT_EQ(names, params);
    // With no required param the member must be absent; an empty array would fail.
    EXPECT_EQ(at(input, "required"), required.empty() ? JsonValue() : JsonValue(required));
  }
  // Index 2 is the prices tool, as in the loop above; a new order of the tools would break both
  // places.
  const JsonValue& prices = at(at(tools[2], "inputSchema"), "properties");
  // The description is taken from the schema under test, so its wording is free, while everything
  // else must match exactly: a null left in the enum would fail.
  EXPECT_EQ(at(prices, "sortOrder"),
            parse(R"({"type":"string","enum":["asc","desc"],"description":)" +
                  valmora::json::to_json(at(at(prices, "sortOrder"), "description")) + "}"));
  EXPECT_EQ(at(at(prices, "branchIds"), "minItems"), JsonValue(1));
  EXPECT_EQ(at(at(prices, "fields"), "type"), JsonValue("array"));
  EXPECT_EQ(at(at(at(prices, "fields"), "items"), "type"), JsonValue("string"));
}

// A result member that may be null stays nullable, as anyOf of one type
// each; nothing else is written as anyOf.
TEST(ToolSchemas, NullableResultMembersAreAnyOfOneTypeEach) {
  const JsonValue openrpc = project_openrpc();
  // Counts the members with a type list, so that the test cannot pass by finding none.
  std::size_t nullable = 0;
  for (const auto& [component, schema] : at(at(openrpc, "components"), "schemas").as_object()) {
    for (const auto& [name, property] : at(schema, "properties").as_object()) {
      const JsonValue& types = at(property, "type");
      if (!types.is_array()) continue;
      JsonArray alternatives;
      for (const JsonValue& type : types.as_array()) {
        // The alternatives keep the order of the type list: ["number","null"] becomes
        // {"type":"number"} and then {"type":"null"}. The array comparison below depends on that
        // order.
        alternatives.push_back(parse(R"({"type":)" + valmora::json::to_json(type) + "}"));
      }
      bool found = false;
      // A component can stand in the $defs of more than one tool. Each copy is checked, and at
      // least one tool must have it.
      for (const JsonValue& tool : listed_tools()) {
        const JsonValue& defined = at(at(at(tool, "outputSchema"), "$defs"), component);
        if (defined.is_object()) {
          found = true;
          EXPECT_EQ(at(at(at(defined, "properties"), name), "anyOf"), JsonValue(alternatives))
              << component << "." << name;
        }
      }
      EXPECT_TRUE(found) << component;
      ++nullable;
    }
  }
  EXPECT_GT(nullable, 0U) << "openrpc.json has nullable members";
  for (const JsonValue& tool : listed_tools()) {
    // The other direction: whatever anyOf an output schema holds, each alternative has a single
    // member, a type that is one string. A description or a nested schema inside an alternative
    // would fail.
    each_object(
        at(tool, "outputSchema"), name_of(tool),
        [](const std::string& path, const JsonObject& object) {
          const JsonValue* any_of = object.find("anyOf");
          if (any_of == nullptr) return;
          for (const JsonValue& alternative : any_of->as_array()) {
            EXPECT_TRUE(alternative.as_object().size() == 1 && at(alternative, "type").is_string())
                << path;
          }
        });
  }
}

// With fields an item keeps only the members named, and each price its
// branchId: inside an item nothing else may be required.
TEST(ToolSchemas, WithFieldsOnlyThePriceKeyIsRequiredInsideAnItem) {
  // Copied, not bound as a reference, because the list it comes from is gone at the end of this
  // statement.
  const JsonValue output = at(listed_tools()[2], "outputSchema");
  const JsonValue& defs = at(output, "$defs");
  const std::string item_reference =
      at(at(at(at(defs, "CurrentDayProductPricesPage"), "properties"), "content"), "items")
          .as_object()
          .find("$ref")
          ->as_string();
  // The components an item reaches, through references.
  std::set<std::string> reached;
  // A worklist of references still to follow, starting from the item that the page's content
  // names.
  std::vector<std::string> pending{item_reference};
  while (!pending.empty()) {
    // Cuts off the "#/$defs/" prefix, so "#/$defs/ProductBranchPrice" gives "ProductBranchPrice".
    // The name is copied out before pop_back destroys the string it came from.
    const std::string name = pending.back().substr(std::string("#/$defs/").size());
    pending.pop_back();
    // A component already reached is not expanded again, so shared references cost nothing and a
    // cycle would still end.
    if (!reached.insert(name).second) continue;
    for (const std::string& next : references_in(at(defs, name))) pending.push_back(next);
  }
  // Pins how many components an item reaches, the item included. It also guards the loop below,
  // which would check nothing if the walk stopped early.
  EXPECT_EQ(reached.size(), 5U);
  for (const std::string& name : reached) {
    SCOPED_TRACE(name);
    each_object(at(defs, name), name, [&](const std::string& path, const JsonObject& object) {
      const JsonValue* required = object.find("required");
      if (required == nullptr) return;
      // Paths start with the component's name, so this equality holds only at the root of
      // ProductBranchPrice. A required list in another component, or in an object nested in this
      // one, has a different path and fails.
      EXPECT_EQ(path, "ProductBranchPrice");
      EXPECT_EQ(*required, parse(R"(["branchId"])"));
    });
  }
  // Outside items, the page keeps its members required.
  EXPECT_EQ(at(at(defs, "CurrentDayProductPricesPage"), "required"),
            parse(R"(["content","count","page","size"])"));
}

// Every path that fields takes names a member of an item's schema.
TEST(ToolSchemas, FieldsNamesMembersOfTheItemSchema) {
  // A copy that outlives the list; the references taken below point into it.
  const JsonValue tool = listed_tools()[2];
  const JsonValue& defs = at(at(tool, "outputSchema"), "$defs");
  const JsonValue& paths =
      at(at(at(at(at(tool, "inputSchema"), "properties"), "fields"), "items"), "enum");
  ASSERT_TRUE(paths.is_array());
  std::set<std::string> listed;
  for (const JsonValue& path : paths.as_array()) listed.insert(path.as_string());
  // The member paths of a schema, dotted through records and lists.
  std::set<std::string> members;
  // Held in a std::function so that the lambda can call itself. A member adds its own path and
  // then passes it on with a dot: prices gives "prices", and its items, reached through the array
  // with the same prefix, give "prices.price". Nothing remembers visited components, so the item
  // schema must hold no cycle.
  std::function<void(const JsonValue&, const std::string&)> collect =
      [&](const JsonValue& schema, const std::string& prefix) {
        if (const JsonValue& reference = at(schema, "$ref"); reference.is_string()) {
          // 8 is the length of "#/$defs/". The prefix is passed on unchanged, because a reference
          // adds no level to a path.
          collect(at(defs, reference.as_string().substr(8)), prefix);
        } else if (at(schema, "type") == JsonValue("array")) {
          collect(at(schema, "items"), prefix);
        } else if (const JsonValue& properties = at(schema, "properties"); properties.is_object()) {
          for (const auto& [name, property] : properties.as_object()) {
            members.insert(prefix + name);
            collect(property, prefix + name + ".");
          }
        }
      };
  collect(at(defs, "CurrentDayProductPriceItem"), "");
  // The sets must be equal, so a member of the item that fields does not offer fails as well as a
  // path that leads nowhere.
  EXPECT_EQ(listed, members);
}

// No text tells a model of the local stand-in, or of the whole range of a
// 64-bit integer that the application takes.
TEST(ToolSchemas, NoTextNamesTheLocalApiOrTheWholeIntegerRange) {
  for (const JsonValue& tool : listed_tools()) {
    std::vector<std::string> texts{at(tool, "description").as_string(),
                                   at(tool, "title").as_string()};
    each_object(tool, name_of(tool), [&](const std::string&, const JsonObject& object) {
      const JsonValue* description = object.find("description");
      // The walk also meets maps in which "description" could be a property's name with an object
      // as its value; only strings are texts.
      if (description != nullptr && description->is_string()) {
        texts.push_back(description->as_string());
      }
    });
    for (const std::string& text : texts) {
      // The texts are searched one by one, so a failure prints the one that holds the phrase.
      EXPECT_EQ(text.find("local price API"), std::string::npos) << text;
      EXPECT_EQ(text.find("18446744073709551615"), std::string::npos) << text;
    }
  }
}

// Each output schema stands alone: an object at its root, and every
// reference resolved inside it.
TEST(ToolSchemas, OutputSchemasResolveEveryReferenceInside) {
  for (const JsonValue& tool : listed_tools()) {
    SCOPED_TRACE(name_of(tool));
    const JsonValue& output = at(tool, "outputSchema");
    EXPECT_EQ(at(output, "type"), JsonValue("object"));
    for (const std::string& reference : references_in(output)) {
      // Checked before the first 8 characters are cut off below, and with ASSERT, since the rest
      // of another kind of reference would name nothing useful.
      ASSERT_TRUE(reference.starts_with("#/$defs/")) << reference;
      EXPECT_NE(at(at(output, "$defs"), reference.substr(8)), JsonValue()) << reference;
    }
  }
}

// The smallest prices method the generator takes: items and their prices.
constexpr const char* kPricesMethod =
    R"({"name":"product-prices.current-day.get","params":[],"result":{"schema":)"
    R"({"$ref":"#/components/schemas/Page"}}})";
// A run of members without braces around it, to be placed inside "schemas":{...}. Page leads to
// the item and the item to its prices, the chain that kPricesMethod starts by naming Page.
constexpr const char* kPricesComponents =
    R"("Page":{"type":"object","properties":{"content":{"type":"array","items":)"
    R"({"$ref":"#/components/schemas/CurrentDayProductPriceItem"}}}},)"
    R"("CurrentDayProductPriceItem":{"type":"object","required":["prices"],"properties":)"
    R"({"prices":{"type":"array","items":{"$ref":"#/components/schemas/ProductBranchPrice"}}}},)"
    R"("ProductBranchPrice":{"type":"object","required":["branchId","price"],"properties":)"
    R"({"branchId":{"type":"string"},"price":{"type":["number","null"]}}})";

// An OpenRPC description of the three methods: version.get with `params`
// and `result_schema`, the other two plain, beside `components`.
std::string description_with(const std::string& params, const std::string& result_schema,
                             const std::string& components) {
  // The pieces are joined as text: params must be a JSON array, result_schema a schema, and
  // components a run of members without outer braces. The comma after components is left out when
  // there are none, as "schemas":{, would not parse.
  return R"({"methods":[{"name":"version.get","params":)" + params +
         R"(,"result":{"name":"r","schema":)" + result_schema +
         R"(}},{"name":"vendor.get","params":[],"result":{"schema":{"type":"object"}}},)" +
         kPricesMethod + R"(],"components":{"schemas":{)" + components +
         (components.empty() ? "" : ",") + kPricesComponents + "}}}";
}

// The inputs are all valid JSON, so each failure comes from the generator and not from parsing. A
// message names the method and, where one is at fault, the param.
TEST(ToolSchemas, ADescriptionWithSomethingMissingFailsWithWhat) {
  struct Case {
    const char* name;
    std::string openrpc;
    std::string message;
  };
  // The order of the checks shows in the first two rows: with no methods and no components it is
  // the components that are reported, and once those exist, version.get is the first method
  // missed. The row with a param of two types shows the error of the argument rewrite carried on
  // behind the names of its method and param.
  const Case cases[] = {
      {"no components", R"({"methods":[]})", "openrpc.json: no components.schemas"},
      {"no method", R"({"methods":[],"components":{"schemas":{}}})",
       "openrpc.json, method version.get: not described"},
      {"dangling reference", description_with("[]", R"({"$ref":"#/components/schemas/Gone"})", ""),
       "openrpc.json, method version.get: no component schema Gone"},
      {"reference to no component", description_with("[]", R"({"$ref":"other.json#/x"})", ""),
       "openrpc.json, method version.get: a $ref that names no component schema"},
      {"result no object", description_with("[]", R"({"type":"string"})", ""),
       "openrpc.json, method version.get: a result that is no object"},
      {"param of two types",
       description_with(R"([{"name":"x","schema":{"type":["string","integer"]}}])",
                        R"({"type":"object"})", ""),
       "openrpc.json, method version.get: param x: an argument that does not take exactly one "
       "JSON type"},
      {"prices without items",
       R"({"methods":[{"name":"version.get","params":[],"result":{"schema":{"type":"object"}}},)"
       R"({"name":"vendor.get","params":[],"result":{"schema":{"type":"object"}}},)"
       R"({"name":"product-prices.current-day.get","params":[],"result":{"schema":)"
       R"({"type":"object"}}}],"components":{"schemas":{}}})",
       "openrpc.json, method product-prices.current-day.get: no component schema "
       "CurrentDayProductPriceItem"},
      {"param named fields",
       std::string(R"({"methods":[{"name":"version.get","params":[],"result":{"schema":)"
                   R"({"type":"object"}}},{"name":"vendor.get","params":[],"result":{"schema":)"
                   R"({"type":"object"}}},{"name":"product-prices.current-day.get","params":)"
                   R"([{"name":"fields","schema":{"type":"string"}}],"result":{"schema":)"
                   R"({"$ref":"#/components/schemas/Page"}}}],"components":{"schemas":{)") +
           kPricesComponents + "}}}",
       "openrpc.json, method product-prices.current-day.get: a param named like the server's own "
       "argument fields"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    auto made = tools_list_result(parse(one.openrpc));
    ASSERT_FALSE(made);
    // The whole message is compared, so a change of wording in the generator has to be made here
    // too.
    EXPECT_EQ(made.error(), one.message);
  }
}

// References between components, a cycle among them, are all brought under
// $defs once.
TEST(ToolSchemas, ReferencesBetweenComponentsAreFollowed) {
  // R is the result itself, so its content becomes the root of the output schema and R gets no
  // entry in $defs. A leads to B and B back to A, which would never end if references were
  // expanded in place. Nothing refers to Unused.
  const std::string components =
      R"("R":{"type":"object","properties":{"a":{"$ref":"#/components/schemas/A"}}},)"
      R"("A":{"type":"array","items":{"$ref":"#/components/schemas/B"}},)"
      R"("B":{"type":"object","properties":{"back":{"$ref":"#/components/schemas/A"}}},)"
      R"("Unused":{"type":"null"})";
  auto made = tools_list_result(
      parse(description_with("[]", R"({"$ref":"#/components/schemas/R"})", components)));
  ASSERT_TRUE(made) << made.error();
  // The first tool is version.get. Its $defs hold A and B alone: neither Unused nor the components
  // of the prices method may appear, since this result does not reach them.
  EXPECT_EQ(at(at(made.value(), "tools").as_array()[0], "outputSchema"),
            parse(R"({"type":"object","properties":{"a":{"$ref":"#/$defs/A"}},"$defs":{)"
                  R"("A":{"type":"array","items":{"$ref":"#/$defs/B"}},)"
                  R"("B":{"type":"object","properties":{"back":{"$ref":"#/$defs/A"}}}}})"));
}

}  // namespace
