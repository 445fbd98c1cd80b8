#include "valmora/mcp_server/tool_result.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "valmora/json/json_text_appender.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/mcp_server/item_fields_argument.hpp"

namespace valmora::mcp_server {

namespace {

using rpc_server::domain::EncodedJson;
using rpc_server::domain::RpcResponse;
using rpc_server::domain::RpcResult;
using rpc_server::domain::StreamedJson;

// How many characters (code points) a UTF-8 text holds: its bytes that
// begin one.
std::uint64_t code_points(std::string_view text) {
  return static_cast<std::uint64_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
  }));
}

// The characters a streamed result writes, counted piece by piece so that a
// result too long to send is never held whole.
std::uint64_t streamed_code_points(const StreamedJson& streamed) {
  struct Counter {
    std::uint64_t chars = 0;
    static void spill(void* context, std::string_view text) {
      static_cast<Counter*>(context)->chars += code_points(text);
    }
  } counter;
  constexpr std::size_t kPieceSize = std::size_t{64} << 10;
  std::string pieces;
  {
    json::JsonTextAppender appender(pieces, &Counter::spill, &counter, kPieceSize);
    streamed.write(appender);
    appender.flush();
  }
  return counter.chars + code_points(pieces);
}

// The compact JSON of `result`, or its length in characters when that is
// more than `most` (0: no limit). A streamed result is counted before it is
// written, so that one too long is never held whole.
std::variant<std::string, std::uint64_t> result_text(const RpcResult& result, std::uint64_t most) {
  if (const auto* streamed = std::get_if<StreamedJson>(&result); streamed != nullptr && most != 0) {
    const std::uint64_t chars = streamed_code_points(*streamed);
    if (chars > most) return chars;
    return result_json(result);
  }
  std::string text = result_json(result);
  if (most != 0) {
    const std::uint64_t chars = code_points(text);
    if (chars > most) return chars;
  }
  return text;
}

RpcResponse tool_result(json::JsonValue id, std::string body) {
  return RpcResponse{std::move(id), EncodedJson{std::move(body)}, std::nullopt};
}

RpcResponse tool_error(json::JsonValue id, std::string_view message) {
  std::string body = R"({"content":[{"type":"text","text":)";
  // Adds the quotation marks as well as the escapes, which is why the literals around it have
  // none.
  json::write_json_string(body, message);
  body += R"(}],"isError":true})";
  return tool_result(std::move(id), std::move(body));
}

// A result of `chars` characters, more than `most`; a page of `items` items
// says what size would fit at their length, and that fields shortens them.
RpcResponse too_large(const Tool& tool, json::JsonValue id, std::uint64_t chars, std::uint64_t most,
                      std::size_t items) {
  std::string message = "The result is " + std::to_string(chars) +
                        " characters long, more than the " + std::to_string(most) +
                        " that VALMORA_MCP_MAX_RESULT_CHARS allows.";
  if (!tool.takes_page_size) return tool_error(std::move(id), message);
  if (items == 1) {
    message += " Its one item is that long alone.";
  } else if (items > 1) {
    const std::uint64_t per_item = (chars + items - 1) / items;
    const std::uint64_t fitting = most / per_item;
    message += " Its " + std::to_string(items) + " items are about " + std::to_string(per_item) +
               " characters each: ";
    message +=
        fitting == 0 ? "not even one fits." : "size " + std::to_string(fitting) + " would fit.";
  }
  message += " fields makes items smaller: each keeps only the members it names, such as ";
  message += kItemFieldsExample;
  message += ".";
  return tool_error(std::move(id), message);
}

}  // namespace

std::string result_json(const RpcResult& result) {
  if (const auto* encoded = std::get_if<EncodedJson>(&result)) return encoded->text;
  if (const auto* value = std::get_if<json::JsonValue>(&result)) return json::to_json(*value);
  std::string text;
  json::JsonTextAppender appender(text);
  std::get<StreamedJson>(result).write(appender);
  appender.flush();
  return text;
}

RpcResponse tool_call_answer(const Tool& tool, RpcResponse response,
                             std::uint64_t max_result_chars) {
  if (response.error || !response.result) {
    const std::string message = response.error ? std::move(response.error->message) : "";
    return tool_error(std::move(response.id), message);
  }
  auto text = result_text(*response.result, max_result_chars);
  if (const auto* chars = std::get_if<std::uint64_t>(&text)) {
    const auto* streamed = std::get_if<StreamedJson>(&*response.result);
    return too_large(tool, std::move(response.id), *chars, max_result_chars,
                     streamed != nullptr ? streamed->list_length : 0);
  }
  const std::string& json = std::get<std::string>(text);
  std::string body = R"({"content":[{"type":"text","text":)";
  json::write_json_string(body, json);
  body += R"(}],"structuredContent":)";
  body += json;
  body += R"(,"isError":false})";
  return tool_result(std::move(response.id), std::move(body));
}

}  // namespace valmora::mcp_server
