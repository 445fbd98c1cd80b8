/*
 * Takes the server's own `fields` argument out of a product price call before the call goes on to
 * the application. with_item_fields turns the listed paths into a selection stored on the request
 * and removes the member from the params; if the list is unusable, it answers the call at once
 * with a tool error. The helpers above it check the list in stages, and each failure is a message
 * saying what was expected and what came instead.
 */
#include "valmora/mcp_server/item_fields_argument.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/tool_result.hpp"
#include "valmora/product_api/domain/product_price_item_fields.hpp"
#include "valmora/rpc_server/application/rpc_application.hpp"

namespace valmora::mcp_server {

namespace {

using json::JsonValue;
using rpc_server::domain::RpcResponse;

constexpr std::string_view kFieldsName = "fields";

// The start of the message of a `fields` that lists no paths.
std::string what_fields_are() {
  return "fields must be a list of one or more member paths of an item, such as " +
         std::string(kItemFieldsExample);
}

// What a wrong value was, in the words of the tool.
std::string got(const JsonValue& value) {
  if (value.is_string()) {
    std::string text = "the text ";
    json::write_json_string(text, value.as_string());
    return text;
  }
  if (value.is_array()) return value.as_array().empty() ? "an empty list" : "a list";
  if (value.is_object()) return "an object";
  if (value.is_bool()) return value.as_bool() ? "true" : "false";
  return "the number " + json::to_json(value);
}

std::string known_paths() {
  std::string text;
  for (const std::string& path : product_api::item_field_paths()) {
    if (!text.empty()) text += ", ";
    text += path;
  }
  return text;
}

// The paths `value` lists, or the message of why it lists none.
Result<std::vector<std::string>, std::string> listed_paths(const JsonValue& value) {
  // An empty list is refused like a wrong type, since it would select no member at all.
  if (!value.is_array() || value.as_array().empty()) {
    return fail(what_fields_are() + "; got " + got(value));
  }
  std::vector<std::string> paths;
  for (const JsonValue& element : value.as_array()) {
    if (!element.is_string()) {
      return fail(what_fields_are() + "; got a list holding " + got(element));
    }
    paths.push_back(element.as_string());
  }
  return paths;
}

// The item fields that `value` names, or the message of an argument error.
Result<json::MemberSelection, std::string> item_fields(const JsonValue& value) {
  std::vector<std::string> paths;
  // On failure this returns the message of listed_paths at once, so the selection below sees only
  // a non-empty list of texts.
  VALMORA_TRY_ASSIGN(paths, listed_paths(value));
  auto selection = product_api::select_item_fields(paths);
  if (!selection) {
    // The error of select_item_fields is the path that it could not match. It is quoted as JSON,
    // and all known paths follow, so that the model can correct its call without another lookup.
    std::string message = "fields must list member paths of an item: ";
    json::write_json_string(message, selection.error());
    return fail(message + " names no member. The member paths are: " + known_paths());
  }
  return selection;
}

// The arguments without `fields`.
json::JsonObject without_fields(const json::JsonObject& arguments) {
  std::vector<json::JsonMember> rest;
  rest.reserve(arguments.size());
  for (const json::JsonMember& member : arguments) {
    // The other members are copied in their order, and the caller's object is left as it was.
    if (member.name != kFieldsName) rest.push_back(member);
  }
  return json::JsonObject::from_members(std::move(rest));
}

}  // namespace

McpStep with_item_fields(ToolCallRequest call) {
  rpc_server::domain::RpcRequest& request = call.request;
  // Calls of other methods, and those whose params are missing or not an object, pass through
  // unchanged.
  if (request.method != rpc_server::application::kProductPricesCurrentDayGetMethod ||
      !request.params || !request.params->is_object()) {
    return call;
  }
  const JsonValue* fields = request.params->as_object().find(kFieldsName);
  if (fields == nullptr) return call;
  // A null counts as not given: no selection is set, yet the member is still removed below.
  if (!fields->is_null()) {
    auto selection = item_fields(*fields);
    if (!selection) {
      // The error is built as invalid params and then run through tool_call_answer, so the model
      // reads it as a result with isError true. The call ends here, which is why the request's id
      // can be moved out.
      return for_era(tool_call_answer(*call.tool, RpcResponse::invalid_params(std::move(request.id),
                                                                              selection.error())),
                     call.era);
    }
    request.item_fields = std::move(selection).value();
  }
  // This comes last because `fields` points into the params being replaced and dangles after the
  // assignment.
  request.params = JsonValue(without_fields(request.params->as_object()));
  return call;
}

}  // namespace valmora::mcp_server
