// Schemas of arguments and results rewritten for models: one type per
// argument, nullable result members as anyOf, bounds a double holds.
#include <gtest/gtest.h>

#include <string>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/schema_for_models.hpp"

namespace {

using valmora::json::JsonValue;
using valmora::mcp_server::argument_schema_for_models;
using valmora::mcp_server::result_schema_for_models;

// A text that does not parse is recorded as a non-fatal failure and gives a default value, so the
// caller carries on; ASSERT_TRUE cannot stand here because it needs a function that returns void.
JsonValue parse(const std::string& text) {
  auto value = valmora::json::parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? value.value() : JsonValue();
}

// One row of a table: the name goes into the failure trace, and both schemas are JSON text that is
// parsed before use, so spacing in a row has no effect. The argument and the result test share it.
struct Rewrite {
  const char* name;
  const char* schema;
  const char* expected;
};

// Null alternatives are dropped and the alternative that stays is merged with the members around
// it. In the second row the integer form moves up beside "outer", and its maximum of
// 18446744073709551615 comes down to 9007199254740991, which is 2^53 - 1. Where both levels have a
// description the outer one comes first, so "outer" and "own" give "outer own".
TEST(ArgumentSchemaForModels, KeepsOneTypeWithoutNull) {
  const Rewrite cases[] = {
      {"type list", R"({"type":["string","null"],"description":"d"})",
       R"({"type":"string","description":"d"})"},
      {"alternative and null, bound lowered",
       R"({"oneOf":[{"type":"integer","minimum":0,"maximum":18446744073709551615},)"
       R"({"type":"null"}],"description":"outer"})",
       R"({"type":"integer","minimum":0,"maximum":9007199254740991,"description":"outer"})"},
      // The first alternative that is not null is the form to send; the
      // others (an object form, say) are left to the application.
      {"first of several forms",
       R"({"anyOf":[{"type":"null"},{"type":"string","enum":["asc","desc"],"description":"own"},)"
       R"({"type":"object","maxProperties":1}],"description":"outer"})",
       R"({"type":"string","enum":["asc","desc"],"description":"outer own"})"},
      {"alternative that is a type list", R"({"oneOf":[{"type":["boolean","null"]}]})",
       R"({"type":"boolean"})"},
      {"bound below the limit stays", R"({"type":"integer","maximum":9007199254740991})",
       R"({"type":"integer","maximum":9007199254740991})"},
      {"bound written as a fraction", R"({"type":"number","maximum":1e300})",
       R"({"type":"number","maximum":9007199254740991})"},
      {"nested bound", R"({"type":"array","items":{"type":"integer","maximum":1e20}})",
       R"({"type":"array","items":{"type":"integer","maximum":9007199254740991}})"},
      {"boolean schema inside",
       R"({"type":"object","properties":{"a":{"type":"string"}},"additionalProperties":false})",
       R"({"type":"object","properties":{"a":{"type":"string"}},"additionalProperties":false})"},
  };
  for (const Rewrite& one : cases) {
    SCOPED_TRACE(one.name);
    auto made = argument_schema_for_models(parse(one.schema));
    // The value may be read only after success, and a failure here ends the test without running
    // the rows after it.
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(valmora::json::to_json(made.value()), valmora::json::to_json(parse(one.expected)));
  }
}

// Each schema leaves no type or more than one: a oneOf of null alone has nothing left once null is
// dropped, while {} and true name no type. The last three have one type at the top and fail
// through items or properties, so the check has to go down into nested schemas.
TEST(ArgumentSchemaForModels, AnArgumentOfSeveralTypesFails) {
  const char* const cases[] = {
      R"({"type":["string","integer"]})",
      R"({"oneOf":[{"type":"null"}]})",
      R"({})",
      R"(true)",
      // Null is taken as a left-out argument only at the top.
      R"({"type":"array","items":{"type":["string","null"]}})",
      R"({"type":"array","items":{"anyOf":[{"type":"string"},{"type":"integer"}]}})",
      R"({"type":"object","properties":{"a":{"description":"no type"}}})",
  };
  for (const char* schema : cases) {
    SCOPED_TRACE(schema);
    auto made = argument_schema_for_models(parse(schema));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "an argument that does not take exactly one JSON type");
  }
}

// Here null is kept as an alternative, where the argument rewrite drops it. A maximum that is too
// large is removed and not lowered, since a lowered one would exclude results that the original
// schema allows.
TEST(ResultSchemaForModels, WritesTypeListsAsAnyOfAtEveryDepth) {
  const Rewrite cases[] = {
      {"nullable member",
       R"({"type":"object","properties":{"p":{"type":["number","null"],"description":"d"}}})",
       R"({"type":"object","properties":{"p":{"anyOf":[{"type":"number"},{"type":"null"}],)"
       R"("description":"d"}}})"},
      {"in items and $defs",
       R"({"type":"object","$defs":{"A":{"type":"array","items":{"type":["string","null"]}}}})",
       R"({"type":"object","$defs":{"A":{"type":"array","items":{"anyOf":[{"type":"string"},)"
       R"({"type":"null"}]}}}})"},
      {"inside alternatives", R"({"allOf":[{"type":["integer","string"]}]})",
       R"({"allOf":[{"anyOf":[{"type":"integer"},{"type":"string"}]}]})"},
      // Values of enum and const are data, not schemas.
      {"data untouched", R"({"enum":[{"type":["a","b"]}],"const":{"type":["c"]}})",
       R"({"enum":[{"type":["a","b"]}],"const":{"type":["c"]}})"},
      {"bound beyond exact integers left out",
       R"({"type":"integer","minimum":0,"maximum":18446744073709551615})",
       R"({"type":"integer","minimum":0})"},
      {"bound within kept", R"({"type":"integer","maximum":1000})",
       R"({"type":"integer","maximum":1000})"},
      {"one type stays", R"({"type":"string"})", R"({"type":"string"})"},
  };
  for (const Rewrite& one : cases) {
    SCOPED_TRACE(one.name);
    // This rewrite returns the schema itself and has no error to check first.
    EXPECT_EQ(valmora::json::to_json(result_schema_for_models(parse(one.schema))),
              valmora::json::to_json(parse(one.expected)));
  }
}

}  // namespace
