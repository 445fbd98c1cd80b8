/*
 * Shapes results for the protocol revision a request uses. Modern results need extra leading
 * members, which are spliced into the JSON text right after the opening brace; legacy results stay
 * untouched. The splice does not look for members already present, so a result must go through
 * modern_result, modern_cacheable_result or for_era only once.
 */
#include "valmora/mcp_server/protocol_era.hpp"

#include <string>
#include <utility>

#include "valmora/json/json_writer.hpp"

#ifndef VALMORA_PROJECT_VERSION
#error "VALMORA_PROJECT_VERSION must name the project's version"
#endif

namespace valmora::mcp_server {

namespace {

using json::JsonObject;
using json::JsonValue;
using rpc_server::domain::EncodedJson;
using rpc_server::domain::RpcResponse;
using rpc_server::domain::RpcResult;

// The members a modern result starts with, each followed by a comma.
std::string modern_members(std::string_view cacheable_members) {
  std::string members = R"("resultType":"complete",)";
  members += cacheable_members;
  members += R"("_meta":{)";
  json::write_json_string(members, kServerInfoKey);
  members += ':';
  json::write_json(members, server_info());
  members += "},";
  return members;
}

// `result` with `members` (each followed by a comma) written first inside
// its braces.
RpcResult with_leading_members(RpcResult result, const std::string& members) {
  if (auto* value = std::get_if<JsonValue>(&result)) {
    if (!value->is_object()) return result;
    // Turned into text so that built and ready-encoded results share the one insertion below.
    result = EncodedJson{json::to_json(*value)};
  }
  auto* encoded = std::get_if<EncodedJson>(&result);
  if (encoded == nullptr) return result;  // streamed: this front writes none
  std::string& text = encoded->text;
  if (text.size() < 2 || text.front() != '{') return result;
  // An empty object loses the comma after the last member added.
  const bool empty = text == "{}";
  // With members `"a":1,` the text `{"b":2}` becomes `{"a":1,"b":2}`, and `{}` becomes `{"a":1}`.
  text.insert(1, empty ? members.substr(0, members.size() - 1) : members);
  return result;
}

}  // namespace

JsonValue server_info() {
  JsonObject info;
  info.insert_or_assign("name", JsonValue("valmora"));
  info.insert_or_assign("title", JsonValue("valmora retail prices"));
  info.insert_or_assign("version", JsonValue(VALMORA_PROJECT_VERSION));
  return {std::move(info)};
}

RpcResponse unsupported_version(JsonValue id, const JsonValue& requested) {
  // The error's data is put together as JSON text. `requested` is written as a JSON value, since
  // the client may have sent something other than a string.
  std::string data = R"({"requested":)";
  json::write_json(data, requested);
  data += R"(,"supported":[)";
  json::write_json_string(data, kModernProtocolVersion);
  data += "]}";
  return RpcResponse{std::move(id), std::nullopt,
                     rpc_server::domain::RpcError{kUnsupportedProtocolVersionCode,
                                                  "Unsupported protocol version", std::move(data)}};
}

RpcResult modern_result(RpcResult result) {
  return with_leading_members(std::move(result), modern_members(""));
}

RpcResult modern_cacheable_result(RpcResult result, std::uint64_t ttl_ms) {
  return with_leading_members(
      std::move(result),
      modern_members(R"("ttlMs":)" + std::to_string(ttl_ms) + R"(,"cacheScope":"public",)"));
}

RpcResponse for_era(RpcResponse response, Era era) {
  // An error response has no result and passes through unchanged in either era.
  if (era == Era::Modern && response.result) {
    response.result = modern_result(std::move(*response.result));
  }
  return response;
}

}  // namespace valmora::mcp_server
