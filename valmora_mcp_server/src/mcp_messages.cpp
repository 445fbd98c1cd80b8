/*
 * Turns one input line into the step that the server loop takes next. read_mcp_line checks the
 * encoding, the JSON and the message's shape in that order, which decides both the error given and
 * whether it can carry the request's id. Messages with a method but no id go to notification();
 * requests are told apart by method name, and tools/call goes on to tool_call(), which prepares
 * the application's request without running it. No state is kept between lines, so other methods
 * are answered even if initialize never came.
 */
#include "valmora/mcp_server/mcp_messages.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/utf8.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/mcp_server/tools_list.hpp"

#ifndef VALMORA_PROJECT_VERSION
#error "VALMORA_PROJECT_VERSION must name the project's version"
#endif

namespace valmora::mcp_server {

namespace {

using json::JsonObject;
using json::JsonValue;
using rpc_server::domain::EncodedJson;
using rpc_server::domain::RpcError;
using rpc_server::domain::RpcRequest;
using rpc_server::domain::RpcResponse;

// Sent to the client by initialize. The tools are named here as tool_name() writes them, with "_"
// for "." and "-", so renaming a method means changing this text too.
constexpr std::string_view kInstructions =
    "Answers from a retail price service's API. vendor_get lists the shops (branches) with the "
    "branch_id of each; product_prices_current_day_get gives today's prices of products at "
    "chosen branch ids, one page at a time (count says how many items match); version_get "
    "names the price API's version. Prices are those of the current day only.";

RpcResponse invalid_request(JsonValue id) {
  return RpcResponse{std::move(id), std::nullopt, RpcError{kInvalidRequestCode, "Invalid Request"}};
}

RpcResponse success(JsonValue id, rpc_server::domain::RpcResult result) {
  return RpcResponse{std::move(id), std::move(result), std::nullopt};
}

// A number is held in one of three forms: 7 is unsigned, -7 signed and 7.5 a double.
bool is_number(const JsonValue& value) {
  return value.is_unsigned() || value.is_signed() || value.is_double();
}

// Ids are strings or numbers.
bool is_request_id(const JsonValue& value) { return value.is_string() || is_number(value); }

// A null pointer, a value that is not an object and a missing name all give nullptr, so callers
// can look into optional params without checking them first. The result points into the object
// given.
const JsonValue* member(const JsonValue* object, std::string_view name) {
  return object != nullptr && object->is_object() ? object->as_object().find(name) : nullptr;
}

// "2024-11-05" is answered with itself, while an unlisted, missing or non-string version gets
// "2025-11-25". The view returned points into kProtocolVersions, not into params, so it outlives
// the message.
std::string_view negotiated_version(const JsonValue* params) {
  const JsonValue* requested = member(params, "protocolVersion");
  if (requested != nullptr && requested->is_string()) {
    const auto* const known = std::find(kProtocolVersions.begin(), kProtocolVersions.end(),
                                        std::string_view(requested->as_string()));
    if (known != kProtocolVersions.end()) return *known;
  }
  return kProtocolVersions.front();
}

JsonValue initialize_result(const JsonValue* params) {
  JsonObject capabilities;
  // The empty object announces tools without optional features such as notices that the list has
  // changed.
  capabilities.insert_or_assign("tools", JsonValue(JsonObject{}));
  JsonObject server_info;
  server_info.insert_or_assign("name", JsonValue("valmora"));
  server_info.insert_or_assign("title", JsonValue("valmora retail prices"));
  server_info.insert_or_assign("version", JsonValue(VALMORA_PROJECT_VERSION));
  JsonObject result;
  result.insert_or_assign("protocolVersion", JsonValue(negotiated_version(params)));
  result.insert_or_assign("capabilities", JsonValue(std::move(capabilities)));
  result.insert_or_assign("serverInfo", JsonValue(std::move(server_info)));
  result.insert_or_assign("instructions", JsonValue(kInstructions));
  return {std::move(result)};
}

McpStep tool_call(JsonValue id, JsonValue* params) {
  const JsonValue* name = member(params, "name");
  if (name == nullptr || !name->is_string()) {
    return RpcResponse::invalid_params(std::move(id), "Invalid params: name must be a string");
  }
  const Tool* tool = find_tool(name->as_string());
  if (tool == nullptr) {
    return RpcResponse::invalid_params(std::move(id), "Unknown tool: " + name->as_string());
  }
  std::optional<JsonValue> arguments;
  // params is known to be a non-null object here, since the name was found in it. Absent arguments
  // and an explicit null both leave the optional empty; an object is moved out of the message
  // rather than copied.
  if (JsonValue* given = params->as_object().find("arguments"); given != nullptr) {
    if (given->is_object()) {
      arguments = std::move(*given);
    } else if (!given->is_null()) {
      return RpcResponse::invalid_params(std::move(id),
                                         "Invalid params: arguments must be an object");
    }
  }
  // The request carries the application's method, not the tool's name:
  // product_prices_current_day_get becomes product-prices.current-day.get.
  return ToolCallRequest{
      tool, RpcRequest{std::move(id), std::string(tool->method), std::move(arguments)}};
}

// A notification is never answered, whatever is wrong with it.
McpStep notification(const JsonObject& message) {
  // The "jsonrpc" member is not looked at on this path, so a cancellation without it still takes
  // effect.
  const JsonValue* method = message.find("method");
  if (method == nullptr || !method->is_string() ||
      method->as_string() != "notifications/cancelled") {
    return NoAnswer{};
  }
  const JsonValue* params = message.find("params");
  const JsonValue* request_id = member(params, "requestId");
  if (request_id == nullptr || !is_request_id(*request_id)) return NoAnswer{};
  // The id keeps its type, and the loop compares it with ==: cancelling the string "1" does not
  // touch a call whose id is the number 1.
  return CancelRequest{*request_id};
}

}  // namespace

McpStep read_mcp_line(std::string_view line) {
  if (!utf8::is_valid(line)) return RpcResponse::parse_error();
  auto parsed = json::parse_json(line);
  if (!parsed) return RpcResponse::parse_error();
  // A batch is answered once, as a whole: this protocol version has none.
  if (!parsed.value().is_object()) return invalid_request(nullptr);
  JsonObject& message = parsed.value().as_object();

  JsonValue* id = message.find("id");
  if (message.find("method") == nullptr) {
    // A response from the client answers nothing: this server asks nothing.
    const bool response = message.find("result") != nullptr || message.find("error") != nullptr;
    // An id member of whatever type is enough to pass for a response. {"result":{}} without one
    // gets Invalid Request with a null id, and {"id":7} alone gets it with id 7.
    if (response && id != nullptr) return NoAnswer{};
    return invalid_request(id != nullptr && is_request_id(*id) ? *id : nullptr);
  }
  // Only a missing id makes a notification. "id": null is present, so it is refused below as an
  // invalid request.
  if (id == nullptr) return notification(message);
  if (!is_request_id(*id)) return invalid_request(nullptr);
  // The id is moved out of the message, so from here on request_id is the one to use; the errors
  // below can all carry it.
  JsonValue request_id = std::move(*id);

  const JsonValue* version = message.find("jsonrpc");
  const JsonValue* method = message.find("method");
  // method is not null here, because a message without one was dealt with above; only its type is
  // left to check.
  if (version == nullptr || !version->is_string() || version->as_string() != "2.0" ||
      !method->is_string()) {
    return invalid_request(std::move(request_id));
  }
  JsonValue* params = message.find("params");
  // "params": null is treated as if params were left out.
  if (params != nullptr && params->is_null()) params = nullptr;
  if (params != nullptr && !params->is_object()) {
    return RpcResponse::invalid_params(std::move(request_id),
                                       "Invalid params: params must be an object");
  }

  const std::string& name = method->as_string();
  if (name == "tools/call") return tool_call(std::move(request_id), params);
  if (name == "tools/list") {
    // The list is already JSON text, so it is passed on as encoded text instead of being parsed or
    // built again for each request.
    return success(std::move(request_id), EncodedJson{std::string(kToolsListResult)});
  }
  if (name == "ping") return success(std::move(request_id), JsonValue(JsonObject{}));
  if (name == "initialize") return success(std::move(request_id), initialize_result(params));
  return RpcResponse::method_not_found(std::move(request_id));
}

}  // namespace valmora::mcp_server
