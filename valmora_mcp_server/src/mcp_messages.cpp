#include "valmora/mcp_server/mcp_messages.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/utf8.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/mcp_server/tools_list.hpp"

namespace valmora::mcp_server {

namespace {

using json::JsonObject;
using json::JsonValue;
using rpc_server::domain::EncodedJson;
using rpc_server::domain::RpcError;
using rpc_server::domain::RpcRequest;
using rpc_server::domain::RpcResponse;

constexpr std::string_view kInstructions =
    "Answers from a retail price service's API. vendor_get lists the shops (branches) with the "
    "branch_id of each; product_prices_current_day_get gives today's prices of products at "
    "chosen branch ids, one page at a time (count says how many items match); version_get "
    "names the price API's version. Prices are those of the current day only.";

// What a request that names no revision, before initialize, is told.
constexpr std::string_view kNoRevisionMessage =
    "Invalid params: no protocol revision is in use: send initialize first (revisions "
    "2025-11-25 and before), or name the revision in the params of every request as "
    "\"_meta\": {\"io.modelcontextprotocol/protocolVersion\": \"2026-07-28\", "
    "\"io.modelcontextprotocol/clientCapabilities\": {...}}";

RpcResponse invalid_request(JsonValue id) {
  return RpcResponse{std::move(id), std::nullopt,
                     RpcError{kInvalidRequestCode, "Invalid Request", {}}};
}

RpcResponse success(JsonValue id, rpc_server::domain::RpcResult result) {
  return RpcResponse{std::move(id), std::move(result), std::nullopt};
}

bool is_number(const JsonValue& value) {
  return value.is_unsigned() || value.is_signed() || value.is_double();
}

// Ids are strings or numbers.
bool is_request_id(const JsonValue& value) { return value.is_string() || is_number(value); }

const JsonValue* member(const JsonValue* object, std::string_view name) {
  return object != nullptr && object->is_object() ? object->as_object().find(name) : nullptr;
}

std::string_view negotiated_version(const JsonValue* params) {
  const JsonValue* requested = member(params, "protocolVersion");
  if (requested != nullptr && requested->is_string()) {
    const auto* const known =
        std::find(kLegacyProtocolVersions.begin(), kLegacyProtocolVersions.end(),
                  std::string_view(requested->as_string()));
    if (known != kLegacyProtocolVersions.end()) return *known;
  }
  return kLegacyProtocolVersions.front();
}

// What this server offers, alike in both revisions.
JsonValue capabilities() {
  JsonObject offered;
  offered.insert_or_assign("tools", JsonValue(JsonObject{}));
  return JsonValue(std::move(offered));
}

JsonValue initialize_result(std::string_view version) {
  JsonObject result;
  result.insert_or_assign("protocolVersion", JsonValue(version));
  result.insert_or_assign("capabilities", capabilities());
  result.insert_or_assign("serverInfo", server_info());
  result.insert_or_assign("instructions", JsonValue(kInstructions));
  return {std::move(result)};
}

rpc_server::domain::RpcResult discover_result() {
  JsonObject result;
  result.insert_or_assign("supportedVersions",
                          JsonValue(json::JsonArray{JsonValue(kModernProtocolVersion)}));
  result.insert_or_assign("capabilities", capabilities());
  result.insert_or_assign("instructions", JsonValue(kInstructions));
  return modern_cacheable_result(JsonValue(std::move(result)), kFixedListTtlMs);
}

McpStep tool_call(JsonValue id, JsonValue* params, Era era) {
  const JsonValue* name = member(params, "name");
  if (name == nullptr || !name->is_string()) {
    return RpcResponse::invalid_params(std::move(id), "Invalid params: name must be a string");
  }
  const Tool* tool = find_tool(name->as_string());
  if (tool == nullptr) {
    return RpcResponse::invalid_params(std::move(id), "Unknown tool: " + name->as_string());
  }
  std::optional<JsonValue> arguments;
  if (JsonValue* given = params->as_object().find("arguments"); given != nullptr) {
    if (given->is_object()) {
      arguments = std::move(*given);
    } else if (!given->is_null()) {
      return RpcResponse::invalid_params(std::move(id),
                                         "Invalid params: arguments must be an object");
    }
  }
  return ToolCallRequest{
      tool, RpcRequest{std::move(id), std::string(tool->method), std::move(arguments)}, era};
}

// A notification is never answered, whatever is wrong with it.
McpStep notification(const JsonObject& message) {
  const JsonValue* method = message.find("method");
  if (method == nullptr || !method->is_string() ||
      method->as_string() != "notifications/cancelled") {
    return NoAnswer{};
  }
  const JsonValue* params = message.find("params");
  const JsonValue* request_id = member(params, "requestId");
  if (request_id == nullptr || !is_request_id(*request_id)) return NoAnswer{};
  return CancelRequest{*request_id};
}

// A request once its revision is known.
McpStep request_in_era(const std::string& name, JsonValue id, JsonValue* params, Era era) {
  const bool modern = era == Era::Modern;
  if (name == "tools/call") return tool_call(std::move(id), params, era);
  if (name == "tools/list") {
    EncodedJson tools{std::string(kToolsListResult)};
    if (!modern) return success(std::move(id), std::move(tools));
    return success(std::move(id), modern_cacheable_result(std::move(tools), kFixedListTtlMs));
  }
  if (name == "server/discover" && modern) return success(std::move(id), discover_result());
  if (name == "ping") return for_era(success(std::move(id), JsonValue(JsonObject{})), era);
  return RpcResponse::method_not_found(std::move(id));
}

}  // namespace

McpStep read_mcp_line(std::string_view line, McpSession& session) {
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
    if (response && id != nullptr) return NoAnswer{};
    return invalid_request(id != nullptr && is_request_id(*id) ? *id : nullptr);
  }
  if (id == nullptr) return notification(message);
  if (!is_request_id(*id)) return invalid_request(nullptr);
  JsonValue request_id = std::move(*id);

  const JsonValue* version = message.find("jsonrpc");
  const JsonValue* method = message.find("method");
  if (version == nullptr || !version->is_string() || version->as_string() != "2.0" ||
      !method->is_string()) {
    return invalid_request(std::move(request_id));
  }
  JsonValue* params = message.find("params");
  if (params != nullptr && params->is_null()) params = nullptr;
  if (params != nullptr && !params->is_object()) {
    return RpcResponse::invalid_params(std::move(request_id),
                                       "Invalid params: params must be an object");
  }

  const std::string& name = method->as_string();
  if (name == "initialize") {
    session.legacy_version = negotiated_version(params);
    return success(std::move(request_id), initialize_result(session.legacy_version));
  }
  const JsonValue* meta = member(params, "_meta");
  if (const JsonValue* requested = member(meta, kProtocolVersionKey)) {
    if (!requested->is_string() || requested->as_string() != kModernProtocolVersion) {
      return unsupported_version(std::move(request_id), *requested);
    }
    const JsonValue* client_capabilities = member(meta, kClientCapabilitiesKey);
    if (client_capabilities == nullptr || !client_capabilities->is_object()) {
      return RpcResponse::invalid_params(
          std::move(request_id),
          "Invalid params: _meta must hold io.modelcontextprotocol/clientCapabilities, an "
          "object");
    }
    return request_in_era(name, std::move(request_id), params, Era::Modern);
  }
  // ping needs no agreement, before initialize or after it.
  if (!session.initialized() && name != "ping") {
    return RpcResponse::invalid_params(std::move(request_id), std::string(kNoRevisionMessage));
  }
  return request_in_era(name, std::move(request_id), params, Era::Legacy);
}

}  // namespace valmora::mcp_server
