/*
 * Builds the tools/list result from an OpenRPC document and the tool catalogue. For each tool,
 * tools_list_result looks up the method, makes one input schema of its params and one output
 * schema of its result, and joins them with the catalogue's texts. The components an output schema
 * needs travel inside it under "$defs", so it can be read without the document. The helpers report
 * failure as a text; the first failure ends the build with the method's name put before it, so a
 * partial list is never returned.
 */
#include "valmora/mcp_server/tool_schemas.hpp"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "valmora/mcp_server/tool_catalogue.hpp"

namespace valmora::mcp_server {

namespace {

using json::JsonArray;
using json::JsonObject;
using json::JsonValue;

// A reference to "#/components/schemas/Vendor" is rewritten to "#/$defs/Vendor".
constexpr std::string_view kComponentPrefix = "#/components/schemas/";
constexpr std::string_view kDefsPrefix = "#/$defs/";

// The member `name` of `value` when `value` is an object that has it.
const JsonValue* member(const JsonValue& value, std::string_view name) {
  return value.is_object() ? value.as_object().find(name) : nullptr;
}

// Null stands both for a missing member and for one that is no string. The pointer leads into
// `value` and lasts only as long as that stays unchanged.
const std::string* string_member(const JsonValue& value, std::string_view name) {
  const JsonValue* found = member(value, name);
  return found != nullptr && found->is_string() ? &found->as_string() : nullptr;
}

// Copies `schema`, pointing each reference to a component at "$defs" and
// noting the components named in `referenced`.
Result<JsonValue, std::string> relocate_references(const JsonValue& schema,
                                                   std::set<std::string>& referenced) {
  // Arrays are walked too, since schemas can sit in lists such as "oneOf" or "anyOf".
  if (schema.is_array()) {
    JsonArray items;
    for (const JsonValue& item : schema.as_array()) {
      auto relocated = relocate_references(item, referenced);
      if (!relocated) return relocated;
      items.push_back(std::move(relocated).value());
    }
    return JsonValue(std::move(items));
  }
  if (!schema.is_object()) return schema;
  JsonObject copy;
  for (const auto& [name, value] : schema.as_object()) {
    if (name == "$ref") {
      // A reference to anything but a component would lead nowhere once the schema is cut out of
      // the document, so it is an error and not copied.
      if (!value.is_string() || !value.as_string().starts_with(kComponentPrefix)) {
        return fail(std::string("a $ref that names no component schema"));
      }
      std::string component = value.as_string().substr(kComponentPrefix.size());
      copy.insert_or_assign(name, JsonValue(std::string(kDefsPrefix) + component));
      // Moved only now, after the line above has used the name. The loop then goes on, so members
      // beside the $ref are kept.
      referenced.insert(std::move(component));
      continue;
    }
    auto relocated = relocate_references(value, referenced);
    if (!relocated) return relocated;
    copy.insert_or_assign(name, std::move(relocated).value());
  }
  return JsonValue(std::move(copy));
}

// The result schema of a method as one schema: the component it refers to,
// with every component reachable from it under "$defs".
Result<JsonValue, std::string> output_schema(const JsonValue& method,
                                             const JsonObject& components) {
  const JsonValue* result = member(method, "result");
  const JsonValue* schema = result != nullptr ? member(*result, "schema") : nullptr;
  if (schema == nullptr) return fail(std::string("no result schema"));
  std::set<std::string> referenced;
  auto root = relocate_references(*schema, referenced);
  if (!root) return root;
  // A root that only refers to a component becomes that component.
  if (const std::string* reference = string_member(root.value(), "$ref");
      reference != nullptr && root.value().as_object().size() == 1) {
    // A copy, because `reference` points into `root`, which is replaced a few lines down.
    const std::string name = reference->substr(kDefsPrefix.size());
    const JsonValue* component = components.find(name);
    if (component == nullptr) return fail("no component schema " + name);
    // The root no longer refers to this component, so it enters "$defs" only if something still
    // does, such as a component that contains itself. Only one step is followed: a component that
    // is itself a bare $ref has no "type" and is refused below.
    referenced.clear();
    root = relocate_references(*component, referenced);
    if (!root) return root;
  }
  JsonObject defs;
  // The names still to be copied. Each round takes one, copies its component and adds the names
  // found in it, until no new ones turn up.
  std::set<std::string> pending = referenced;
  while (!pending.empty()) {
    const std::string name = *pending.begin();
    pending.erase(pending.begin());
    if (defs.find(name) != nullptr) continue;
    const JsonValue* component = components.find(name);
    if (component == nullptr) return fail("no component schema " + name);
    std::set<std::string> more;
    auto relocated = relocate_references(*component, more);
    if (!relocated) return relocated;
    // Stored before its own references are looked at, so that a component which refers to itself
    // is not queued again. If A refers to B and B to A, then A is stored, B is queued and stored,
    // and A is not queued a second time.
    defs.insert_or_assign(name, std::move(relocated).value());
    for (const std::string& next : more) {
      if (defs.find(next) == nullptr) pending.insert(next);
    }
  }
  // MCP requires an output schema to describe an object. The check comes after the root has been
  // replaced, since a bare $ref has no type of its own.
  const std::string* type = string_member(root.value(), "type");
  if (type == nullptr || *type != "object") return fail(std::string("a result that is no object"));
  if (!defs.empty()) root.value().as_object().insert_or_assign("$defs", JsonValue(std::move(defs)));
  return root;
}

// The params of a method as one object schema; a param's description goes
// before its schema's own.
Result<JsonValue, std::string> input_schema(const JsonValue& method) {
  const JsonValue* params = member(method, "params");
  // A method without arguments must still have an empty params array; it then gives an object
  // schema with empty "properties".
  if (params == nullptr || !params->is_array()) return fail(std::string("no params"));
  JsonObject properties;
  JsonArray required;
  for (const JsonValue& param : params->as_array()) {
    const std::string* name = string_member(param, "name");
    const JsonValue* schema = member(param, "schema");
    if (name == nullptr || schema == nullptr || !schema->is_object()) {
      return fail(std::string("a param without a name or a schema"));
    }
    // A copy, since the description may be changed and the document is const.
    JsonValue property = *schema;
    // "Page number." on the param and "Counted from 0." on its schema give "Page number. Counted
    // from 0." Without a description on the param, the copy keeps the schema's own.
    if (const std::string* described = string_member(param, "description")) {
      std::string description = *described;
      if (const std::string* own = string_member(*schema, "description")) {
        description += ' ';
        description += *own;
      }
      property.as_object().insert_or_assign("description", JsonValue(std::move(description)));
    }
    properties.insert_or_assign(*name, std::move(property));
    // Only a literal true makes a param required; a missing member or another type leaves it
    // optional.
    if (const JsonValue* needed = member(param, "required");
        needed != nullptr && needed->is_bool() && needed->as_bool()) {
      required.emplace_back(*name);
    }
  }
  JsonObject schema;
  schema.insert_or_assign("type", JsonValue("object"));
  schema.insert_or_assign("properties", JsonValue(std::move(properties)));
  // Left out when empty, as older JSON Schema drafts do not allow an empty "required" array.
  if (!required.empty()) schema.insert_or_assign("required", JsonValue(std::move(required)));
  return JsonValue(std::move(schema));
}

// Expects the method name as the document writes it, with dots and hyphens, not the tool name.
// Null means absent, or that there is no methods array.
const JsonValue* find_method(const JsonValue& openrpc, std::string_view name) {
  const JsonValue* methods = member(openrpc, "methods");
  if (methods == nullptr || !methods->is_array()) return nullptr;
  for (const JsonValue& method : methods->as_array()) {
    const std::string* method_name = string_member(method, "name");
    if (method_name != nullptr && *method_name == name) return &method;
  }
  return nullptr;
}

}  // namespace

Result<JsonValue, std::string> tools_list_result(const JsonValue& openrpc) {
  const JsonValue* components = member(openrpc, "components");
  const JsonValue* schemas = components != nullptr ? member(*components, "schemas") : nullptr;
  if (schemas == nullptr || !schemas->is_object()) {
    return fail(std::string("openrpc.json: no components.schemas"));
  }
  JsonArray listed;
  for (const Tool& tool : tools()) {
    // Leads to messages such as "openrpc.json, method version.get: no params".
    const std::string where = "openrpc.json, method " + std::string(tool.method) + ": ";
    const JsonValue* method = find_method(openrpc, tool.method);
    if (method == nullptr) return fail(where + "not described");
    auto input = input_schema(*method);
    if (!input) return fail(where + input.error());
    auto output = output_schema(*method, schemas->as_object());
    if (!output) return fail(where + output.error());

    // Both hints hold for every tool in the catalogue: each only reads, and reads from a service
    // outside this program. A tool that changes something would need values of its own.
    JsonObject annotations;
    annotations.insert_or_assign("readOnlyHint", JsonValue(true));
    annotations.insert_or_assign("openWorldHint", JsonValue(true));
    JsonObject entry;
    // The same function that find_tool uses, so each listed name is one that a call can find.
    entry.insert_or_assign("name", JsonValue(tool_name(tool.method)));
    entry.insert_or_assign("title", JsonValue(tool.title));
    entry.insert_or_assign("description", JsonValue(tool.description));
    entry.insert_or_assign("inputSchema", std::move(input).value());
    entry.insert_or_assign("outputSchema", std::move(output).value());
    entry.insert_or_assign("annotations", JsonValue(std::move(annotations)));
    listed.emplace_back(std::move(entry));
  }
  JsonObject result;
  result.insert_or_assign("tools", JsonValue(std::move(listed)));
  return JsonValue(std::move(result));
}

}  // namespace valmora::mcp_server
