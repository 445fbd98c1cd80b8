#include "valmora/rpc_server/domain/rpc_protocol.hpp"

#include <string>
#include <utility>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::rpc_server::domain {
namespace {

using json::JsonError;
using json::JsonKind;
using json::JsonReader;
using json::JsonValue;

// The request is level 1, so its id and params may nest one level less.
constexpr std::size_t kMemberDepth = kMaxRequestDepth - 1;

JsonError error_at(const JsonReader& reader, std::string message) {
  return JsonError{std::move(message), reader.offset()};
}

Result<std::string, JsonError> read_method(JsonReader& reader) {
  JsonKind kind{};
  VALMORA_TRY_ASSIGN(kind, reader.peek_kind());
  if (kind != JsonKind::String) {
    return fail(error_at(reader, "invalid type: method must be a string"));
  }
  return reader.read_string();
}

// A null value means absent params.
Result<std::optional<JsonValue>, JsonError> read_params(JsonReader& reader) {
  JsonValue value;
  VALMORA_TRY_ASSIGN(value, json::read_value(reader, kMemberDepth));
  if (value.is_null()) return std::optional<JsonValue>();
  return std::optional<JsonValue>(std::move(value));
}

Result<RpcRequest, JsonError> read_object_form(JsonReader& reader) {
  VALMORA_TRY(reader.begin_object());
  RpcRequest request;
  bool has_id = false;
  bool has_method = false;
  bool has_params = false;
  while (true) {
    std::optional<std::string_view> member;
    VALMORA_TRY_ASSIGN(member, reader.next_member());
    if (!member) break;
    const std::string_view name = *member;
    if (name == "id") {
      if (has_id) return fail(error_at(reader, "duplicate field `id`"));
      has_id = true;
      VALMORA_TRY_ASSIGN(request.id, json::read_value(reader, kMemberDepth));
    } else if (name == "method") {
      if (has_method) return fail(error_at(reader, "duplicate field `method`"));
      has_method = true;
      VALMORA_TRY_ASSIGN(request.method, read_method(reader));
    } else if (name == "params") {
      if (has_params) return fail(error_at(reader, "duplicate field `params`"));
      has_params = true;
      VALMORA_TRY_ASSIGN(request.params, read_params(reader));
    } else {
      // Members the request does not have are validated but not kept.
      VALMORA_TRY(reader.skip_value());
    }
  }
  if (!has_id) return fail(error_at(reader, "missing field `id`"));
  if (!has_method) return fail(error_at(reader, "missing field `method`"));
  return request;
}

Result<RpcRequest, JsonError> read_positional_form(JsonReader& reader) {
  const auto invalid_length = [&reader] {
    return error_at(reader, "invalid length: expected an array of 2 or 3 elements");
  };
  VALMORA_TRY(reader.begin_array());
  RpcRequest request;
  bool more = false;
  VALMORA_TRY_ASSIGN(more, reader.next_element());
  if (!more) return fail(invalid_length());
  VALMORA_TRY_ASSIGN(request.id, json::read_value(reader, kMemberDepth));

  VALMORA_TRY_ASSIGN(more, reader.next_element());
  if (!more) return fail(invalid_length());
  VALMORA_TRY_ASSIGN(request.method, read_method(reader));

  VALMORA_TRY_ASSIGN(more, reader.next_element());
  if (!more) return request;
  VALMORA_TRY_ASSIGN(request.params, read_params(reader));

  VALMORA_TRY_ASSIGN(more, reader.next_element());
  if (more) return fail(invalid_length());
  return request;
}

RpcResponse error_response(JsonValue id, std::int32_t code, std::string message) {
  return RpcResponse{std::move(id), std::nullopt, RpcError{code, std::move(message)}};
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
  JsonReader reader(line);
  JsonKind kind{};
  VALMORA_TRY_ASSIGN(kind, reader.peek_kind());
  Result<RpcRequest, JsonError> request =
      kind == JsonKind::Object  ? read_object_form(reader)
      : kind == JsonKind::Array ? read_positional_form(reader)
                                : Result<RpcRequest, JsonError>(fail(error_at(
                                      reader, "invalid type: expected a request object or array")));
  if (!request) return request;
  VALMORA_TRY(reader.finish());
  return request;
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
