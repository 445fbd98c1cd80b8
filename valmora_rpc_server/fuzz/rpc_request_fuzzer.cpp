// libFuzzer entry for the request line decoder: it accepts only JSON, a
// decoded request written back in object form decodes to the same request,
// and its answer is one line of JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/rpc_server/domain/rpc_protocol.hpp"

namespace {

using valmora::json::JsonObject;
using valmora::json::JsonValue;
using valmora::rpc_server::domain::RpcRequest;
using valmora::rpc_server::domain::RpcResponse;

// The unlimited-depth check is left out above this size, so that the tree it
// builds stays shallow enough to be destroyed.
constexpr std::size_t kUnlimitedDepthMaxSize = 8192;

std::string object_form(const RpcRequest& request) {
  JsonObject object;
  object.insert_or_assign("jsonrpc", JsonValue("2.0"));
  object.insert_or_assign("id", request.id);
  object.insert_or_assign("method", JsonValue(request.method));
  if (request.params) object.insert_or_assign("params", *request.params);
  return valmora::json::to_json(JsonValue(std::move(object)));
}

void check_one_json_line(const std::string& answer) {
  if (answer.find('\n') != std::string::npos) __builtin_trap();
  if (!valmora::json::parse_json(answer)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using valmora::rpc_server::domain::decode_rpc_request;
  using valmora::rpc_server::domain::encode_rpc_response;
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  auto request = decode_rpc_request(line);
  if (!request) {
    check_one_json_line(encode_rpc_response(RpcResponse::parse_error()));
    return 0;
  }
  if (size <= kUnlimitedDepthMaxSize && !valmora::json::parse_json(line, size + 1)) {
    __builtin_trap();
  }
  auto again = decode_rpc_request(object_form(*request));
  if (!again || !(*again == *request)) __builtin_trap();

  check_one_json_line(encode_rpc_response(RpcResponse::method_not_found(request->id)));
  check_one_json_line(encode_rpc_response(
      RpcResponse{request->id, valmora::rpc_server::domain::RpcResult(JsonValue(request->method)),
                  std::nullopt}));
  return 0;
}
