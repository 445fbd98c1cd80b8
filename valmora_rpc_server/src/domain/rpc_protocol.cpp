#include "valmora/rpc_server/domain/rpc_protocol.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_record_reader.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::rpc_server::domain {
namespace {

using json::JsonError;
using json::JsonKind;
using json::JsonValue;
using json::RecordReader;

// The request is level 1, so its id and params may nest one level less.
constexpr std::size_t kMemberDepth = kMaxRequestDepth - 1;

// The id, or any other value of the request kept whole.
bool read_value(RecordReader& context, JsonValue& out) {
  auto value = json::read_value(context.reader, kMemberDepth);
  if (!value) return context.succeeded(std::move(value));
  out = std::move(value).value();
  return true;
}

bool read_method(RecordReader& context, std::string& out) {
  auto kind = context.reader.peek_kind();
  if (!kind) return context.succeeded(std::move(kind));
  if (*kind != JsonKind::String) return context.failed("invalid type: method must be a string");
  return context.succeeded(context.reader.read_string(out));
}

// A null value means absent params.
bool read_params(RecordReader& context, std::optional<JsonValue>& out) {
  JsonValue value;
  if (!read_value(context, value)) return false;
  if (!value.is_null()) out = std::move(value);
  return true;
}

}  // namespace
}  // namespace valmora::rpc_server::domain

// The request in object form {"id":..,"method":..,"params":..} (members the
// request does not have are validated but not kept) or positional form
// [id, method, params?].
template <>
struct valmora::json::RecordLayout<valmora::rpc_server::domain::RpcRequest> {
  using R = rpc_server::domain::RpcRequest;
  static constexpr auto members = std::tuple{
      member_read_by("id", &R::id, &rpc_server::domain::read_value),
      member_read_by("method", &R::method, &rpc_server::domain::read_method),
      member_read_by("params", &R::params, &rpc_server::domain::read_params, Presence::Omittable)};
  static constexpr ShapeMessages shape_messages = {
      "invalid type: expected a request object or array",
      "invalid length: expected an array of 2 or 3 elements"};
};

namespace valmora::rpc_server::domain {
namespace {

RpcResponse error_response(JsonValue id, std::int32_t code, std::string message) {
  return RpcResponse{std::move(id), std::nullopt, RpcError{code, std::move(message), {}}};
}

}  // namespace

RpcResponse RpcResponse::parse_error() {
  return error_response(JsonValue(nullptr), kParseErrorCode, "Parse error");
}

RpcResponse RpcResponse::method_not_found(JsonValue id) {
  return error_response(std::move(id), kMethodNotFoundCode, "Method not found");
}

RpcResponse RpcResponse::invalid_params(JsonValue id, std::string_view message) {
  return error_response(std::move(id), kInvalidParamsCode, std::string(message));
}

Result<RpcRequest, JsonError> decode_rpc_request(std::string_view line) {
  return json::decode_record<RpcRequest>(line);
}

namespace {

// The envelope up to the result (or the error): version and id.
void write_envelope_head(std::string& out, const RpcResponse& response) {
  out += R"({"jsonrpc":)";
  json::write_json_string(out, RpcResponse::jsonrpc);
  out += R"(,"id":)";
  json::write_json(out, response.id);
}

// The envelope after the result: the error, if any, and the closing brace.
void write_envelope_tail(std::string& out, const RpcResponse& response) {
  if (response.error) {
    out += R"(,"error":{"code":)";
    out += std::to_string(response.error->code);
    out += R"(,"message":)";
    json::write_json_string(out, response.error->message);
    if (!response.error->data.empty()) {
      out += R"(,"data":)";
      out += response.error->data;
    }
    out += '}';
  }
  out += '}';
}

}  // namespace

void write_rpc_response(std::string& out, const RpcResponse& response) {
  write_envelope_head(out, response);
  if (response.result) {
    out += R"(,"result":)";
    if (const auto* value = std::get_if<JsonValue>(&*response.result)) {
      json::write_json(out, *value);
    } else if (const auto* encoded = std::get_if<EncodedJson>(&*response.result)) {
      out += encoded->text;
    } else {
      json::JsonTextAppender appender(out);
      std::get<StreamedJson>(*response.result).write(appender);
      appender.flush();
    }
  }
  write_envelope_tail(out, response);
}

bool operator==(const StreamedJson& a, const StreamedJson& b) {
  const auto text = [](const StreamedJson& streamed) {
    std::string out;
    json::JsonTextAppender appender(out);
    if (streamed.write) streamed.write(appender);
    appender.flush();
    return out;
  };
  return text(a) == text(b);
}

RpcResponseFrame frame_rpc_response(const RpcResponse& response) {
  RpcResponseFrame frame;
  write_envelope_head(frame.before, response);
  frame.before += R"(,"result":)";
  write_envelope_tail(frame.after, response);
  return frame;
}

std::string encode_rpc_response(const RpcResponse& response) {
  std::string out;
  // Room for the envelope; a pre-encoded result is copied once, not regrown.
  const auto* encoded = response.result ? std::get_if<EncodedJson>(&*response.result) : nullptr;
  out.reserve(128 + (encoded != nullptr ? encoded->text.size() : 0));
  write_rpc_response(out, response);
  return out;
}

}  // namespace valmora::rpc_server::domain
