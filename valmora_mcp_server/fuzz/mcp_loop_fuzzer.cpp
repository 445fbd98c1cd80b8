// libFuzzer entry for the MCP loop fed arbitrary bytes: it reads to the end
// (bytes that are not UTF-8 are a parse error, not the end), every line it
// writes is one JSON-RPC 2.0 answer, and no line gets more than one answer.
// Reads and writes come in pieces of varying sizes, as pipes deliver them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "stdio_loop/echo_handler.hpp"
#include "stdio_loop/loop_lines.hpp"
#include "stdio_loop/piece_streams.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/mcp_server/stdio_mcp_server.hpp"
#include "valmora/rpc_server/adapters/line_text.hpp"

namespace {

using valmora::json::JsonValue;

using valmora::rpc_server::fuzz_support::EchoHandler;
using valmora::rpc_server::fuzz_support::fuzz_input;
using valmora::rpc_server::fuzz_support::loop_answers;
using valmora::rpc_server::fuzz_support::loop_input_lines;
using valmora::rpc_server::fuzz_support::PieceSink;
using valmora::rpc_server::fuzz_support::PieceSizes;
using valmora::rpc_server::fuzz_support::PieceSource;

// The lines the loop reads that are not blank: the most answers it may give.
std::size_t answerable_lines(std::string_view input) {
  std::size_t lines = 0;
  for (const std::string_view line : loop_input_lines(input)) {
    if (!valmora::rpc_server::adapters::is_blank_line(line)) ++lines;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [input, seed] = fuzz_input(data, size);
  std::string output;
  const std::size_t running_calls = 1 + seed % 8;
  const auto run =
      valmora::mcp_server::run_mcp_with_io(EchoHandler{}, PieceSource{input, PieceSizes{seed}},
                                           PieceSink{&output, PieceSizes{~seed}}, running_calls);
  if (!run) __builtin_trap();

  const auto answers = loop_answers(output);
  if (!answers) __builtin_trap();  // every answer is a JSON object and ends its line
  for (const valmora::json::JsonObject& answer : *answers) {
    const JsonValue* version = answer.find("jsonrpc");
    if (version == nullptr || !(*version == JsonValue("2.0"))) __builtin_trap();
    if ((answer.find("result") == nullptr) == (answer.find("error") == nullptr)) __builtin_trap();
    if (answer.find("id") == nullptr) __builtin_trap();
  }
  if (answers->size() > answerable_lines(input)) __builtin_trap();
  return 0;
}
