/*
 * Turns one line of client input into the step to take next: a finished response, no answer, a
 * cancellation, or a tool call or branch list request for the caller to carry out. read_mcp_line
 * checks the line from the outside in (UTF-8, JSON, envelope, params), then settles which protocol
 * revision applies, and request_in_era picks the handler by method name. A revision named in a
 * request's _meta holds for that request alone, while initialize stores one in the session for
 * later requests that name none. Handlers that answer at once shape the result for the era; those
 * that hand work on pass the era along with it.
 */
#include "valmora/mcp_server/mcp_messages.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/base/utf8.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/mcp_server/item_fields_argument.hpp"
#include "valmora/mcp_server/tools_list.hpp"
#include "valmora/mcp_server/vendor_list_uses.hpp"
#include "valmora/rpc_server/application/rpc_application.hpp"

namespace valmora::mcp_server {

namespace {

using json::JsonObject;
using json::JsonValue;
using rpc_server::domain::EncodedJson;
using rpc_server::domain::RpcError;
using rpc_server::domain::RpcRequest;
using rpc_server::domain::RpcResponse;

// Sent by both initialize and server/discover. The tool names are spelled out by hand, so renaming
// a tool means changing this text too.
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

// The caller chooses the id: the request's own where it is a string or number, else null, as
// JSON-RPC asks when the id can't be told.
RpcResponse invalid_request(JsonValue id) {
  return RpcResponse{std::move(id), std::nullopt,
                     RpcError{kInvalidRequestCode, "Invalid Request", {}}};
}

RpcResponse success(JsonValue id, rpc_server::domain::RpcResult result) {
  return RpcResponse{std::move(id), std::move(result), std::nullopt};
}

// A JsonValue keeps a number in one of three forms, so all three must be asked for.
bool is_number(const JsonValue& value) {
  return value.is_unsigned() || value.is_signed() || value.is_double();
}

// Ids are strings or numbers.
bool is_request_id(const JsonValue& value) { return value.is_string() || is_number(value); }

// Null stands for "not there", and both a null `object` and one that is no JSON object give null.
// Calls can therefore be nested without checks between them. The pointer leads into `object` and
// is good only as long as that is.
const JsonValue* member(const JsonValue* object, std::string_view name) {
  return object != nullptr && object->is_object() ? object->as_object().find(name) : nullptr;
}

// A member of another type counts as missing, so callers need one null check for both cases.
const std::string* string_member(const JsonValue& object, std::string_view name) {
  const JsonValue* found = member(&object, name);
  return found != nullptr && found->is_string() ? &found->as_string() : nullptr;
}

// A known legacy revision is echoed; anything else, be it unknown, missing or no string, gets the
// first entry of the list instead of an error. The view returned leads into that constant list and
// not into the message, so it may be kept in the session after the line is gone.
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
  // In MCP the presence of the key declares the feature; the empty object claims none of the
  // optional extras, such as listChanged or subscribe.
  offered.insert_or_assign("tools", JsonValue(JsonObject{}));
  offered.insert_or_assign("resources", JsonValue(JsonObject{}));
  offered.insert_or_assign("prompts", JsonValue(JsonObject{}));
  offered.insert_or_assign("completions", JsonValue(JsonObject{}));
  return {std::move(offered)};
}

// Used for the legacy handshake only, so serverInfo is a plain member here and the result gets no
// modern members.
JsonValue initialize_result(std::string_view version) {
  JsonObject result;
  result.insert_or_assign("protocolVersion", JsonValue(version));
  result.insert_or_assign("capabilities", capabilities());
  result.insert_or_assign("serverInfo", server_info());
  result.insert_or_assign("instructions", JsonValue(kInstructions));
  return {std::move(result)};
}

// Has no serverInfo of its own, since modern_cacheable_result writes it under _meta. Only the
// modern revision is listed, because the legacy ones are agreed through initialize.
rpc_server::domain::RpcResult discover_result() {
  JsonObject result;
  result.insert_or_assign("supportedVersions",
                          JsonValue(json::JsonArray{JsonValue(kModernProtocolVersion)}));
  result.insert_or_assign("capabilities", capabilities());
  result.insert_or_assign("instructions", JsonValue(kInstructions));
  return modern_cacheable_result(JsonValue(std::move(result)), kFixedListTtlMs);
}

// The request's progress token, where it gave one that is a string or an
// integer.
std::optional<JsonValue> progress_token(const JsonValue* params) {
  const JsonValue* token = member(member(params, "_meta"), "progressToken");
  // A token of another type, a double included, is ignored and the call goes on without one; it is
  // no reason to refuse the request.
  if (token == nullptr || !(token->is_string() || token->is_unsigned() || token->is_signed())) {
    return std::nullopt;
  }
  return *token;
}

// Checks the tool's name and the type of its arguments, then builds the application's request.
// Problems found here are answered as invalid params; the values inside the arguments are not
// looked at in this function.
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
  // `params` can be dereferenced here: a name was found in it above, so it is a non-null object.
  if (JsonValue* given = params->as_object().find("arguments"); given != nullptr) {
    if (given->is_object()) {
      // Moved out of the message to save a copy. The progress token is read afterwards, but from
      // _meta, which this leaves alone.
      arguments = std::move(*given);
    } else if (!given->is_null()) {
      // Reached for a string, number, bool or array. An explicit null passes the test above and
      // counts as no arguments.
      return RpcResponse::invalid_params(std::move(id),
                                         "Invalid params: arguments must be an object");
    }
  }
  // The request carries tool->method, the application's name for the operation, rather than the
  // tool name the client sent.
  return with_item_fields(ToolCallRequest{
      tool, RpcRequest{std::move(id), std::string(tool->method), std::move(arguments)}, era,
      progress_token(params)});
}

// A notification is never answered, whatever is wrong with it.
McpStep notification(const JsonObject& message) {
  const JsonValue* method = message.find("method");
  // Cancelling is the one notification acted on; others, such as notifications/initialized, are
  // dropped here.
  if (method == nullptr || !method->is_string() ||
      method->as_string() != "notifications/cancelled") {
    return NoAnswer{};
  }
  const JsonValue* params = message.find("params");
  const JsonValue* request_id = member(params, "requestId");
  // A cancellation without a usable id is dropped too. For example, requestId 7 gives
  // CancelRequest{7}, while a null requestId gives NoAnswer.
  if (request_id == nullptr || !is_request_id(*request_id)) return NoAnswer{};
  return CancelRequest{*request_id};
}

// The application's request for the branch list, for a message with `id`.
RpcRequest branch_list_request(JsonValue id) {
  return RpcRequest{std::move(id), std::string(rpc_server::application::kVendorGetMethod),
                    std::nullopt};
}

// One fixed URI can be read. Its content needs the branch list, so a match yields a request for
// the caller to run, with the era kept for shaping the answer later.
McpStep resource_read(JsonValue id, const JsonValue* params, Era era) {
  const JsonValue* uri = member(params, "uri");
  if (uri == nullptr || !uri->is_string()) {
    return RpcResponse::invalid_params(std::move(id), "Invalid params: uri must be a string");
  }
  if (uri->as_string() != kBranchListUri) {
    return unknown_resource(std::move(id), uri->as_string(), era);
  }
  // The empty third field is where completion() puts the text typed so far; a resource read has
  // none.
  return BranchListRequest{BranchListUse::Resource, branch_list_request(std::move(id)), {}, era};
}

RpcResponse prompt_get(JsonValue id, const JsonValue* params) {
  const JsonValue* name = member(params, "name");
  if (name == nullptr || !name->is_string()) {
    return RpcResponse::invalid_params(std::move(id), "Invalid params: name must be a string");
  }
  // A missing "arguments" goes on as null, and prompt_answer deals with it.
  return prompt_answer(std::move(id), name->as_string(), member(params, "arguments"));
}

// Completion offers the cities of the branch list for the prompt's city;
// product names it cannot offer, since the price service has no search.
McpStep completion(JsonValue id, const JsonValue* params, Era era) {
  const JsonValue* reference = member(params, "ref");
  const std::string* type = reference != nullptr ? string_member(*reference, "type") : nullptr;
  const std::string* prompt = reference != nullptr ? string_member(*reference, "name") : nullptr;
  // The null tests come before the dereferences and must stay first: either member may be missing
  // or no string.
  if (type == nullptr || *type != "ref/prompt" || prompt == nullptr || *prompt != kPromptName) {
    return RpcResponse::invalid_params(
        std::move(id),
        "Invalid params: ref must name the prompt cheapest_today, as "
        "{\"type\": \"ref/prompt\", \"name\": \"cheapest_today\"}");
  }
  const JsonValue* argument = member(params, "argument");
  const std::string* argument_name =
      argument != nullptr ? string_member(*argument, "name") : nullptr;
  const std::string* value = argument != nullptr ? string_member(*argument, "value") : nullptr;
  if (argument_name == nullptr || value == nullptr) {
    return RpcResponse::invalid_params(std::move(id),
                                       "Invalid params: argument must have a name and a value, "
                                       "both strings");
  }
  // An argument other than city is answered with an empty completion, not an error, and no branch
  // list is fetched for it.
  if (*argument_name != "city") return for_era(empty_completion(std::move(id)), era);
  return BranchListRequest{BranchListUse::CityCompletion, branch_list_request(std::move(id)),
                           *value, era};
}

// A fixed list, cacheable in the modern revision.
McpStep fixed_list(JsonValue id, rpc_server::domain::RpcResult list, Era era) {
  // Legacy results go out as they are. The modern branch must not be passed through for_era as
  // well, or the leading members would be written twice.
  if (era == Era::Legacy) return success(std::move(id), std::move(list));
  return success(std::move(id), modern_cacheable_result(std::move(list), kFixedListTtlMs));
}

// A request once its revision is known.
McpStep request_in_era(const std::string& name, JsonValue id, JsonValue* params, Era era) {
  const bool modern = era == Era::Modern;
  if (name == "tools/call") return tool_call(std::move(id), params, era);
  if (name == "tools/list") {
    // The tool list is ready JSON text and is passed on as such, without being parsed or built
    // again.
    return fixed_list(std::move(id), EncodedJson{std::string(kToolsListResult)}, era);
  }
  if (name == "resources/list") return fixed_list(std::move(id), resources_list_result(), era);
  if (name == "resources/read") return resource_read(std::move(id), params, era);
  if (name == "prompts/list") return fixed_list(std::move(id), prompts_list_result(), era);
  if (name == "prompts/get") return for_era(prompt_get(std::move(id), params), era);
  if (name == "completion/complete") return completion(std::move(id), params, era);
  // In the legacy era this name falls through to method_not_found, like any unknown method.
  if (name == "server/discover" && modern) return success(std::move(id), discover_result());
  if (name == "ping") return for_era(success(std::move(id), JsonValue(JsonObject{})), era);
  return RpcResponse::method_not_found(std::move(id));
}

}  // namespace

McpStep read_mcp_line(std::string_view line, McpSession& session) {
  // Tested ahead of the parser, so no later step sees text that is not UTF-8. Both failures give
  // the same parse error.
  if (!utf8::is_valid(line)) return RpcResponse::parse_error();
  auto parsed = json::parse_json(line);
  if (!parsed) return RpcResponse::parse_error();
  // A batch is answered once, as a whole: this protocol version has none.
  if (!parsed.value().is_object()) return invalid_request(nullptr);
  JsonObject& message = parsed.value().as_object();

  // `id`, `method` and `params` are pointers into `parsed`, which has to live until the step is
  // built.
  JsonValue* id = message.find("id");
  if (message.find("method") == nullptr) {
    // A response from the client answers nothing: this server asks nothing.
    const bool response = message.find("result") != nullptr || message.find("error") != nullptr;
    // Such a message is dropped whatever type its id has; without an id it is an invalid request.
    if (response && id != nullptr) return NoAnswer{};
    return invalid_request(id != nullptr && is_request_id(*id) ? *id : nullptr);
  }
  // Must come before the jsonrpc and params checks, whose failures are answered: a message without
  // an id gets no reply even when malformed.
  if (id == nullptr) return notification(message);
  // An explicit "id": null lands here. It is present, so the message is no notification, yet it is
  // not an id that could be answered.
  if (!is_request_id(*id)) return invalid_request(nullptr);
  JsonValue request_id = std::move(*id);

  const JsonValue* version = message.find("jsonrpc");
  const JsonValue* method = message.find("method");
  if (version == nullptr || !version->is_string() || version->as_string() != "2.0" ||
      !method->is_string()) {
    return invalid_request(std::move(request_id));
  }
  JsonValue* params = message.find("params");
  // From here on null params and absent params are the same, and a non-null `params` is an object.
  if (params != nullptr && params->is_null()) params = nullptr;
  if (params != nullptr && !params->is_object()) {
    return RpcResponse::invalid_params(std::move(request_id),
                                       "Invalid params: params must be an object");
  }

  const std::string& name = method->as_string();
  // Handled before _meta is read, so a revision named there has no effect on initialize. A
  // repeated initialize replaces the session's revision.
  if (name == "initialize") {
    session.legacy_version = negotiated_version(params);
    return success(std::move(request_id), initialize_result(session.legacy_version));
  }
  const JsonValue* meta = member(params, "_meta");
  if (const JsonValue* requested = member(meta, kProtocolVersionKey)) {
    // The value is echoed in the error as it came, even when it is not a string.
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
    // The session is neither read nor changed on this path, so modern requests work before
    // initialize and after it.
    return request_in_era(name, std::move(request_id), params, Era::Modern);
  }
  // ping needs no agreement, before initialize or after it.
  if (!session.initialized() && name != "ping") {
    return RpcResponse::invalid_params(std::move(request_id), std::string(kNoRevisionMessage));
  }
  return request_in_era(name, std::move(request_id), params, Era::Legacy);
}

}  // namespace valmora::mcp_server
