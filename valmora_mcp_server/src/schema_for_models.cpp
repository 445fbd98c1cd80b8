#include "valmora/mcp_server/schema_for_models.hpp"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace valmora::mcp_server {

namespace {

using json::JsonArray;
using json::JsonObject;
using json::JsonValue;

// What the value of a keyword holds: schemas, or data such as an enum's
// values, which are never read as schemas.
enum class Holds { kData, kSchema, kSchemaList, kSchemaMap };

Holds what_keyword_holds(std::string_view keyword) {
  for (std::string_view one :
       {"items", "additionalProperties", "propertyNames", "not", "contains"}) {
    if (keyword == one) return Holds::kSchema;
  }
  for (std::string_view list : {"oneOf", "anyOf", "allOf", "prefixItems"}) {
    if (keyword == list) return Holds::kSchemaList;
  }
  for (std::string_view map : {"properties", "patternProperties", "$defs", "definitions"}) {
    if (keyword == map) return Holds::kSchemaMap;
  }
  return Holds::kData;
}

using Change = JsonObject (*)(const JsonObject&);

// `schema` with `change` applied to every schema inside it, then to itself.
JsonValue rewritten(const JsonValue& schema, Change change) {
  if (!schema.is_object()) return schema;
  JsonObject copy;
  for (const auto& [keyword, value] : schema.as_object()) {
    const Holds holds = what_keyword_holds(keyword);
    if (holds == Holds::kSchema) {
      copy.insert_or_assign(keyword, rewritten(value, change));
    } else if (holds == Holds::kSchemaList && value.is_array()) {
      JsonArray list;
      for (const JsonValue& item : value.as_array()) list.push_back(rewritten(item, change));
      copy.insert_or_assign(keyword, JsonValue(std::move(list)));
    } else if (holds == Holds::kSchemaMap && value.is_object()) {
      JsonObject map;
      for (const auto& [name, item] : value.as_object()) {
        map.insert_or_assign(name, rewritten(item, change));
      }
      copy.insert_or_assign(keyword, JsonValue(std::move(map)));
    } else {
      copy.insert_or_assign(keyword, value);
    }
  }
  return {change(copy)};
}

// Whether `schema` and every schema inside it name exactly one type; a
// true or false (for additionalProperties, say) is no type and passes.
bool names_one_type_throughout(const JsonValue& schema) {
  if (schema.is_bool()) return true;
  if (!schema.is_object()) return false;
  const JsonObject& object = schema.as_object();
  const JsonValue* type = object.find("type");
  if (type == nullptr || !type->is_string()) return false;
  if (object.find("oneOf") != nullptr || object.find("anyOf") != nullptr) return false;
  for (const auto& [keyword, value] : object) {
    const Holds holds = what_keyword_holds(keyword);
    if (holds == Holds::kSchema && !names_one_type_throughout(value)) return false;
    if (holds == Holds::kSchemaList && value.is_array()) {
      for (const JsonValue& item : value.as_array()) {
        if (!names_one_type_throughout(item)) return false;
      }
    }
    if (holds == Holds::kSchemaMap && value.is_object()) {
      for (const auto& [name, item] : value.as_object()) {
        if (!names_one_type_throughout(item)) return false;
      }
    }
  }
  return true;
}

bool is_null_schema(const JsonValue& schema) {
  const JsonValue* type = schema.is_object() ? schema.as_object().find("type") : nullptr;
  return type != nullptr && type->is_string() && type->as_string() == "null";
}

bool is_beyond_exact_integers(const JsonValue& bound) {
  return (bound.is_unsigned() && bound.as_unsigned() > kLargestExactInteger) ||
         (bound.is_double() && bound.as_double() > static_cast<double>(kLargestExactInteger));
}

// `outer` without `keyword`, with the members of `chosen` over it; where
// both have a description, the outer one comes first.
JsonObject merged(const JsonObject& outer, std::string_view keyword, const JsonObject& chosen) {
  JsonObject result;
  for (const auto& [name, value] : outer) {
    if (name != keyword) result.insert_or_assign(name, value);
  }
  const JsonValue* outer_description = outer.find("description");
  for (const auto& [name, value] : chosen) {
    if (name == "description" && outer_description != nullptr && outer_description->is_string() &&
        value.is_string()) {
      result.insert_or_assign(name,
                              JsonValue(outer_description->as_string() + ' ' + value.as_string()));
      continue;
    }
    result.insert_or_assign(name, value);
  }
  return result;
}

// The top of an argument's schema with one type: null left out.
JsonValue without_null(const JsonValue& schema) {
  if (!schema.is_object()) return schema;
  const JsonObject& outer = schema.as_object();
  for (std::string_view keyword : {"oneOf", "anyOf"}) {
    const JsonValue* alternatives = outer.find(keyword);
    if (alternatives == nullptr || !alternatives->is_array()) continue;
    for (const JsonValue& alternative : alternatives->as_array()) {
      if (is_null_schema(alternative) || !alternative.is_object()) continue;
      // The alternative may itself be a type list, or hold alternatives.
      return without_null(JsonValue(merged(outer, keyword, alternative.as_object())));
    }
    return schema;
  }
  const JsonValue* type = outer.find("type");
  if (type == nullptr || !type->is_array()) return schema;
  JsonArray types;
  for (const JsonValue& one : type->as_array()) {
    if (!(one.is_string() && one.as_string() == "null")) types.push_back(one);
  }
  JsonObject copy = outer;
  copy.insert_or_assign("type", types.size() == 1 ? types.front() : JsonValue(std::move(types)));
  return {std::move(copy)};
}

JsonObject with_exact_maximum(const JsonObject& schema) {
  const JsonValue* maximum = schema.find("maximum");
  if (maximum == nullptr || !is_beyond_exact_integers(*maximum)) return schema;
  JsonObject copy = schema;
  copy.insert_or_assign("maximum", JsonValue(kLargestExactInteger));
  return copy;
}

// A type list as anyOf of one type each, and no maximum beyond exact
// integers. A schema that has anyOf already keeps its type list.
JsonObject with_one_type_each(const JsonObject& schema) {
  const bool has_any_of = schema.find("anyOf") != nullptr;
  JsonObject copy;
  for (const auto& [keyword, value] : schema) {
    if (keyword == "type" && value.is_array() && !has_any_of) {
      JsonArray alternatives;
      for (const JsonValue& type : value.as_array()) {
        JsonObject alternative;
        alternative.insert_or_assign("type", type);
        alternatives.emplace_back(std::move(alternative));
      }
      copy.insert_or_assign("anyOf", JsonValue(std::move(alternatives)));
    } else if (!(keyword == "maximum" && is_beyond_exact_integers(value))) {
      copy.insert_or_assign(keyword, value);
    }
  }
  return copy;
}

}  // namespace

Result<JsonValue, std::string> argument_schema_for_models(const JsonValue& schema) {
  JsonValue single = rewritten(without_null(schema), &with_exact_maximum);
  if (!single.is_object() || !names_one_type_throughout(single)) {
    return fail(std::string("an argument that does not take exactly one JSON type"));
  }
  return single;
}

JsonValue result_schema_for_models(const JsonValue& schema) {
  return rewritten(schema, &with_one_type_each);
}

}  // namespace valmora::mcp_server
