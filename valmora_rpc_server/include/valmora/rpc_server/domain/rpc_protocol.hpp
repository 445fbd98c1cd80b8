#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "valmora/base/result.hpp"
#include "valmora/json/json_member_selection.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_text_appender.hpp"
#include "valmora/json/json_value.hpp"

namespace valmora::rpc_server::domain {

// One request, decoded from one input line.
struct RpcRequest {
  json::JsonValue id;
  std::string method;
  // Absent when the member is missing or null.
  std::optional<json::JsonValue> params;
  // What the result keeps of each item of a page of prices; absent, every
  // member. Never read from a line: only the MCP front sets it, from its
  // own `fields` argument.
  std::optional<json::MemberSelection> item_fields{};

  friend bool operator==(const RpcRequest&, const RpcRequest&) = default;
};

// The error object of a response; it never carries a "data" member.
struct RpcError {
  std::int32_t code = 0;
  std::string message;
  // The member "data" as compact JSON; empty for none, which is every error
  // of the JSON-RPC server.
  std::string data;

  friend bool operator==(const RpcError&, const RpcError&) = default;
};

// A result already written as compact JSON by a writer that follows the
// value rules of json::JsonValue (sorted members, the same number and string
// forms). The version goes out this way, without a value tree: the text is
// the same, the time and memory are not.
struct EncodedJson {
  std::string text;

  friend bool operator==(const EncodedJson&, const EncodedJson&) = default;
};

// A result written straight into the answer as it goes out, by the same
// rules as EncodedJson: for results so large that their text, held whole
// beside their records, would double the memory they take. `write` appends
// the compact JSON and may be called more than once.
struct StreamedJson {
  std::function<void(json::JsonTextAppender&)> write;
  // How many elements the result's one long list holds (a page's items, the
  // vendor branches), so that a result too large to send can tell how many
  // would fit; 0 for a result without one.
  std::size_t list_length = 0;

  // Streamed results are alike when they write the same text.
  friend bool operator==(const StreamedJson& a, const StreamedJson& b);
};

using RpcResult = std::variant<json::JsonValue, EncodedJson, StreamedJson>;

// One response, encoded into one output line. Responses built by this system
// hold exactly one of `result` and `error`; the encoder writes whatever is
// present.
struct RpcResponse {
  static constexpr std::string_view jsonrpc = "2.0";
  json::JsonValue id;
  std::optional<RpcResult> result;
  std::optional<RpcError> error;

  // -32700, id null: the line was not a decodable request.
  static RpcResponse parse_error();
  // -32601: the method is not offered.
  static RpcResponse method_not_found(json::JsonValue id);
  // -32602 with the caller's message: the parameters are missing or wrong.
  static RpcResponse invalid_params(json::JsonValue id, std::string_view message);

  friend bool operator==(const RpcResponse&, const RpcResponse&) = default;
};

inline constexpr std::int32_t kParseErrorCode = -32700;
inline constexpr std::int32_t kMethodNotFoundCode = -32601;
inline constexpr std::int32_t kInvalidParamsCode = -32602;
inline constexpr std::int32_t kServerErrorCode = -32000;

// Arrays and objects nest at most this deep in a request, the request itself
// being level 1. Members that the request does not have are exempt.
inline constexpr std::size_t kMaxRequestDepth = 127;

// Decodes one line, in object form {"id":..,"method":..,"params":..} or
// positional form [id, method, params?]. Only JSON whitespace may surround the
// request.
Result<RpcRequest, json::JsonError> decode_rpc_request(std::string_view line);

// Appends the compact JSON of `response` to `out`, without a line terminator.
void write_rpc_response(std::string& out, const RpcResponse& response);
// The compact JSON of `response` in a fresh buffer.
std::string encode_rpc_response(const RpcResponse& response);

// The text of a response around its result: `before`, the result's text
// and `after` make the same bytes as write_rpc_response. A streamed result
// is then written out as it is made, instead of being held whole in one
// line with its envelope.
struct RpcResponseFrame {
  std::string before;
  std::string after;
};
RpcResponseFrame frame_rpc_response(const RpcResponse& response);

}  // namespace valmora::rpc_server::domain
