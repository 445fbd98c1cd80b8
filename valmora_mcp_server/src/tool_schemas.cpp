/*
 * Builds the tools/list result from an OpenRPC document and the tool catalogue. For each tool, the
 * method of the same name is looked up, its params become one input schema and its result becomes
 * one output schema. An output schema must stand alone, so the components it reaches are copied
 * under "$defs" and the references to them rewritten. Where a tool takes fields, that argument is
 * added to the input and the item components lose their required members. The first problem found
 * ends the whole build with a text that names the method.
 */
#include "valmora/mcp_server/tool_schemas.hpp"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "valmora/mcp_server/schema_for_models.hpp"
#include "valmora/mcp_server/tool_catalogue.hpp"
#include "valmora/product_api/domain/product_price_item_fields.hpp"

namespace valmora::mcp_server {

namespace {

using json::JsonArray;
using json::JsonObject;
using json::JsonValue;

// relocate_references swaps this prefix for kDefsPrefix and keeps the component name, so
// "#/components/schemas/ProductBranchPrice" becomes "#/$defs/ProductBranchPrice".
constexpr std::string_view kComponentPrefix = "#/components/schemas/";
constexpr std::string_view kDefsPrefix = "#/$defs/";

// The argument `fields` of a tool that takes it (Tool::takes_fields).
constexpr std::string_view kFieldsArgument = "fields";
constexpr std::string_view kFieldsDescription =
    "The members of each item to keep, as paths dotted through records and lists, for example "
    "[\"ean\", \"productDetails.productName\", \"prices.price\", \"prices.promoPrice\"]: each "
    "item then holds only these members, and each of its prices its branchId and the price "
    "members named (prices.price is the member price of each element of prices). Left out, "
    "items are whole. This server shortens its answer with it; it is never sent to the price "
    "service.";

// With `fields` an item keeps only the members named, at any depth, and each
// price its branchId besides: no other member of an item is sure to be there.
constexpr std::string_view kItemComponent = "CurrentDayProductPriceItem";
// allow_fields treats this component apart from the others and fails when the item component does
// not lead to it, so a renamed component shows up as an error and not as a wrong schema.
constexpr std::string_view kPriceComponent = "ProductBranchPrice";
constexpr std::string_view kPriceKey = "branchId";

// The member `name` of `value` when `value` is an object that has it.
const JsonValue* member(const JsonValue& value, std::string_view name) {
  // The pointer leads into `value` itself, so it holds only as long as that object lives and is
  // not changed.
  return value.is_object() ? value.as_object().find(name) : nullptr;
}

// A member of another type counts as missing: callers get null for both and cannot tell them
// apart.
const std::string* string_member(const JsonValue& value, std::string_view name) {
  const JsonValue* found = member(value, name);
  return found != nullptr && found->is_string() ? &found->as_string() : nullptr;
}

// Copies `schema`, pointing each reference to a component at "$defs" and
// noting the components named in `referenced`.
Result<JsonValue, std::string> relocate_references(const JsonValue& schema,
                                                   std::set<std::string>& referenced) {
  // Lists are walked too, because keywords such as anyOf hold schemas, and with them references,
  // inside arrays.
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
    // A reference to anything but a component is refused, since its target would not come along
    // into the copied schema and the reference would lead nowhere.
    if (name == "$ref") {
      if (!value.is_string() || !value.as_string().starts_with(kComponentPrefix)) {
        return fail(std::string("a $ref that names no component schema"));
      }
      // The new reference is built from `component` before the name is moved into the set; the
      // other way round it would read a moved-from string.
      std::string component = value.as_string().substr(kComponentPrefix.size());
      copy.insert_or_assign(name, JsonValue(std::string(kDefsPrefix) + component));
      referenced.insert(std::move(component));
      // Only this member is done; the loop goes on, so members beside "$ref", such as a
      // description, are copied as well.
      continue;
    }
    auto relocated = relocate_references(value, referenced);
    if (!relocated) return relocated;
    copy.insert_or_assign(name, std::move(relocated).value());
  }
  return JsonValue(std::move(copy));
}

// `components` reachable from the one named `from`, `from` too.
Result<std::set<std::string>, std::string> reachable_components(const JsonObject& components,
                                                                std::string_view from) {
  // A work list: names wait in `pending` and move to `reached` once their own references are read.
  // Names already reached are not queued again, which ends the walk even when components refer to
  // each other in a circle.
  std::set<std::string> reached;
  std::set<std::string> pending{std::string(from)};
  while (!pending.empty()) {
    // Copied, not referenced, because erasing the element on the next line destroys the string in
    // the set.
    const std::string name = *pending.begin();
    pending.erase(pending.begin());
    const JsonValue* component = components.find(name);
    if (component == nullptr) return fail("no component schema " + name);
    std::set<std::string> more;
    // The relocated copy is thrown away here; the call serves only to collect the names the
    // component refers to.
    auto relocated = relocate_references(*component, more);
    if (!relocated) return fail(std::move(relocated).error());
    reached.insert(name);
    for (const std::string& next : more) {
      if (!reached.contains(next)) pending.insert(next);
    }
  }
  return reached;
}

// `defs` of a result whose items `fields` may trim: the members of an item,
// at any depth, are no longer required, but for the price's key.
Result<void, std::string> allow_fields(JsonObject& defs, const JsonObject& components) {
  // The walk runs over the source components, whose references still carry the prefix that
  // relocate_references accepts. Those in `defs` are already rewritten and would be refused.
  auto trimmed = reachable_components(components, kItemComponent);
  if (!trimmed) return fail(std::move(trimmed).error());
  if (!trimmed.value().contains(std::string(kPriceComponent))) {
    return fail("no component schema " + std::string(kPriceComponent) + " in the items");
  }
  for (const std::string& name : trimmed.value()) {
    // An item component absent from `defs` means that the result never leads to the items, so a
    // tool marked as taking fields does not fit its method.
    const JsonValue* component = defs.find(name);
    if (component == nullptr || !component->is_object()) {
      return fail("no component schema " + name + " in the result");
    }
    const bool is_price = name == kPriceComponent;
    JsonObject relaxed;
    for (const auto& [keyword, value] : component->as_object()) {
      if (keyword != "required") relaxed.insert_or_assign(keyword, value);
    }
    // The price keeps one required member: a list such as ["branchId", "price"] shrinks to
    // ["branchId"], while other components end up with no required keyword at all.
    if (is_price) relaxed.insert_or_assign("required", JsonValue(JsonArray{JsonValue(kPriceKey)}));
    std::string description;
    // The component's own description stays in front, and the sentence about fields follows after
    // a space.
    if (const std::string* own = string_member(*component, "description")) description = *own + ' ';
    description += is_price ? "With fields, only branchId and the members named are there."
                            : "With fields, only the members named are there.";
    relaxed.insert_or_assign("description", JsonValue(std::move(description)));
    // Replaces the entry that `component` points into, so this has to come after the last read
    // through that pointer.
    defs.insert_or_assign(name, JsonValue(std::move(relaxed)));
  }
  return {};
}

// The result schema of a method as one schema in the form for models
// (result_schema_for_models): the component it refers to, with every
// component reachable from it under "$defs".
Result<JsonValue, std::string> output_schema(const JsonValue& method, const Tool& tool,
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
    // The reference was already rewritten, hence kDefsPrefix is what gets cut off. The name is
    // copied out because `reference` points into `root`, which is replaced below.
    const std::string name = reference->substr(kDefsPrefix.size());
    const JsonValue* component = components.find(name);
    if (component == nullptr) return fail("no component schema " + name);
    // Forgets the root's own name, which would otherwise be copied into "$defs" although the
    // component now stands at the root. If the component refers to itself, the next call notes the
    // name again and it is copied after all.
    referenced.clear();
    root = relocate_references(*component, referenced);
    if (!root) return root;
  }
  JsonObject defs;
  // Copies components until no reference is left open: if the root names A and A names B, the
  // first round stores A and queues B, and the second stores B. A name already in `defs` is
  // skipped, so circles end.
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
    defs.insert_or_assign(name, std::move(relocated).value());
    for (const std::string& next : more) {
      if (defs.find(next) == nullptr) pending.insert(next);
    }
  }
  // Checked after the root reference has been resolved, since a bare "$ref" has no type of its
  // own. tool_call_answer sends the result as structuredContent, which is to be an object.
  const std::string* type = string_member(root.value(), "type");
  if (type == nullptr || *type != "object") return fail(std::string("a result that is no object"));
  // Has to run while `defs` is still a separate object, before it is moved into the root.
  if (tool.takes_fields) VALMORA_TRY(allow_fields(defs, components));
  // A result that refers to no component gets no "$defs" member at all.
  if (!defs.empty()) root.value().as_object().insert_or_assign("$defs", JsonValue(std::move(defs)));
  return result_schema_for_models(root.value());
}

// The params of a method as one object schema in the form for models
// (argument_schema_for_models), and `fields` for a tool that takes it; a
// param's description goes before its schema's own.
Result<JsonValue, std::string> input_schema(const JsonValue& method, const Tool& tool) {
  const JsonValue* params = member(method, "params");
  if (params == nullptr || !params->is_array()) return fail(std::string("no params"));
  JsonObject properties;
  JsonArray required;
  for (const JsonValue& param : params->as_array()) {
    const std::string* name = string_member(param, "name");
    const JsonValue* schema = member(param, "schema");
    if (name == nullptr || schema == nullptr || !schema->is_object()) {
      return fail(std::string("a param without a name or a schema"));
    }
    auto for_models = argument_schema_for_models(*schema);
    if (!for_models) return fail("param " + *name + ": " + for_models.error());
    JsonValue property = std::move(for_models).value();
    // With "Page to return." on the param and "Counted from 0." on its schema, the property reads
    // "Page to return. Counted from 0."; without a description on the param, the schema's own
    // stays as it is.
    if (const std::string* described = string_member(param, "description")) {
      std::string description = *described;
      if (const std::string* own = string_member(property, "description")) {
        description += ' ';
        description += *own;
      }
      property.as_object().insert_or_assign("description", JsonValue(std::move(description)));
    }
    properties.insert_or_assign(*name, std::move(property));
    // Only a literal true makes a param required; a missing flag or one of another type leaves it
    // optional.
    if (const JsonValue* needed = member(param, "required");
        needed != nullptr && needed->is_bool() && needed->as_bool()) {
      required.emplace_back(*name);
    }
  }
  if (tool.takes_fields) {
    // Without this check the insert below would silently replace the method's own param of that
    // name.
    if (properties.find(kFieldsArgument) != nullptr) {
      return fail(std::string("a param named like the server's own argument fields"));
    }
    JsonArray paths;
    // The permitted paths are listed as an enum, so a model sees the exact spellings and a host
    // can check a path against the schema before calling.
    for (std::string& path : product_api::item_field_paths()) paths.emplace_back(std::move(path));
    JsonObject path;
    path.insert_or_assign("type", JsonValue("string"));
    path.insert_or_assign("enum", JsonValue(std::move(paths)));
    JsonObject fields;
    fields.insert_or_assign("type", JsonValue("array"));
    fields.insert_or_assign("items", JsonValue(std::move(path)));
    // An empty list is not allowed, as it would name no member to keep; whole items are had by
    // leaving fields out.
    fields.insert_or_assign("minItems", JsonValue(1));
    fields.insert_or_assign("description", JsonValue(kFieldsDescription));
    properties.insert_or_assign(std::string(kFieldsArgument), JsonValue(std::move(fields)));
  }
  JsonObject schema;
  schema.insert_or_assign("type", JsonValue("object"));
  schema.insert_or_assign("properties", JsonValue(std::move(properties)));
  if (!required.empty()) schema.insert_or_assign("required", JsonValue(std::move(required)));
  return JsonValue(std::move(schema));
}

// Gives the first method with this name, as a pointer into `openrpc`; entries without a text as
// name are passed over.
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

// Either every tool of the catalogue is listed or none: one method that is missing or cannot be
// turned into schemas fails the call.
Result<JsonValue, std::string> tools_list_result(const JsonValue& openrpc) {
  const JsonValue* components = member(openrpc, "components");
  const JsonValue* schemas = components != nullptr ? member(*components, "schemas") : nullptr;
  if (schemas == nullptr || !schemas->is_object()) {
    return fail(std::string("openrpc.json: no components.schemas"));
  }
  JsonArray listed;
  for (const Tool& tool : tools()) {
    // Goes before each error below, so a bad param reads "openrpc.json, method M: param P: ..."
    // and can be found in the document.
    const std::string where = "openrpc.json, method " + std::string(tool.method) + ": ";
    const JsonValue* method = find_method(openrpc, tool.method);
    if (method == nullptr) return fail(where + "not described");
    auto input = input_schema(*method, tool);
    if (!input) return fail(where + input.error());
    auto output = output_schema(*method, tool, schemas->as_object());
    if (!output) return fail(where + output.error());

    // Every tool only reads from the price service, which is outside this
    // server; hosts assume the worst of a hint left out.
    JsonObject annotations;
    annotations.insert_or_assign("readOnlyHint", JsonValue(true));
    annotations.insert_or_assign("destructiveHint", JsonValue(false));
    annotations.insert_or_assign("idempotentHint", JsonValue(true));
    annotations.insert_or_assign("openWorldHint", JsonValue(true));
    JsonObject entry;
    // Uses the same mapping as find_tool, so a name listed here leads back to its catalogue entry
    // when it is called.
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
