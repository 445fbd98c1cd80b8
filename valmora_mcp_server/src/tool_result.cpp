#include "valmora/mcp_server/tool_result.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "valmora/json/json_text_appender.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::mcp_server {

namespace {

using rpc_server::domain::EncodedJson;
using rpc_server::domain::RpcResponse;
using rpc_server::domain::RpcResult;
using rpc_server::domain::StreamedJson;

// The bytes a streamed result writes, counted piece by piece so that a
// result too large to send is never held whole.
std::size_t streamed_size(const StreamedJson& streamed) {
  struct Counter {
    std::size_t bytes = 0;
    static void spill(void* context, std::string_view text) {
      static_cast<Counter*>(context)->bytes += text.size();
    }
  } counter;
  constexpr std::size_t kPieceSize = std::size_t{64} << 10;
  std::string pieces;
  {
    json::JsonTextAppender appender(pieces, &Counter::spill, &counter, kPieceSize);
    streamed.write(appender);
    appender.flush();
  }
  return counter.bytes + pieces.size();
}

// The compact JSON of `result`, or its size when it is longer than `most`.
std::variant<std::string, std::size_t> result_text(const RpcResult& result, std::size_t most) {
  if (const auto* encoded = std::get_if<EncodedJson>(&result)) return encoded->text;
  if (const auto* value = std::get_if<json::JsonValue>(&result)) return json::to_json(*value);
  const auto& streamed = std::get<StreamedJson>(result);
  const std::size_t size = streamed_size(streamed);
  if (size > most) return size;
  std::string text;
  text.reserve(size);
  {
    json::JsonTextAppender appender(text);
    streamed.write(appender);
    appender.flush();
  }
  return text;
}

RpcResponse tool_result(json::JsonValue id, std::string body) {
  return RpcResponse{std::move(id), EncodedJson{std::move(body)}, std::nullopt};
}

RpcResponse tool_error(json::JsonValue id, std::string_view message) {
  std::string body = R"({"content":[{"type":"text","text":)";
  json::write_json_string(body, message);
  body += R"(}],"isError":true})";
  return tool_result(std::move(id), std::move(body));
}

RpcResponse too_large(const Tool& tool, json::JsonValue id, std::size_t result_size,
                      std::size_t max_line_bytes) {
  std::string message = "The result is " + std::to_string(result_size) +
                        " bytes of JSON: too large for one answer, which carries it twice and "
                        "may be at most " +
                        std::to_string(max_line_bytes) + " bytes.";
  if (tool.takes_page_size) message += " Ask for a smaller page: a smaller size.";
  return tool_error(std::move(id), message);
}

}  // namespace

RpcResponse tool_call_answer(const Tool& tool, RpcResponse response, std::size_t max_line_bytes) {
  if (response.error || !response.result) {
    const std::string message = response.error ? std::move(response.error->message) : "";
    return tool_error(std::move(response.id), message);
  }
  // An answer holds the text twice, so a text of half the line or more can
  // never fit.
  auto text = result_text(*response.result, max_line_bytes / 2);
  if (const auto* size = std::get_if<std::size_t>(&text)) {
    return too_large(tool, std::move(response.id), *size, max_line_bytes);
  }
  const std::string& json = std::get<std::string>(text);
  std::string body = R"({"content":[{"type":"text","text":)";
  json::write_json_string(body, json);
  body += R"(}],"structuredContent":)";
  body += json;
  body += R"(,"isError":false})";

  // The envelope around the result, and the line feed.
  const std::size_t envelope_size =
      rpc_server::domain::encode_rpc_response(tool_result(response.id, "")).size() + 1;
  if (envelope_size + body.size() > max_line_bytes) {
    return too_large(tool, std::move(response.id), json.size(), max_line_bytes);
  }
  return tool_result(std::move(response.id), std::move(body));
}

}  // namespace valmora::mcp_server
