// libFuzzer entry for the request loop fed arbitrary bytes: it answers every
// non-blank line once, in order, with one line of JSON, and stops with an
// error exactly at the first line that is not UTF-8. Reads and writes come in
// pieces of varying sizes, as pipes deliver them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "stdio_loop/echo_handler.hpp"
#include "stdio_loop/loop_lines.hpp"
#include "stdio_loop/piece_streams.hpp"
#include "valmora/base/utf8.hpp"
#include "valmora/rpc_server/adapters/line_text.hpp"
#include "valmora/rpc_server/adapters/stdio_rpc_server.hpp"

namespace {

using valmora::rpc_server::fuzz_support::EchoHandler;
using valmora::rpc_server::fuzz_support::fuzz_input;
using valmora::rpc_server::fuzz_support::loop_answers;
using valmora::rpc_server::fuzz_support::loop_input_lines;
using valmora::rpc_server::fuzz_support::PieceSink;
using valmora::rpc_server::fuzz_support::PieceSizes;
using valmora::rpc_server::fuzz_support::PieceSource;

struct ExpectedRun {
  std::size_t answers = 0;
  bool fails = false;
};

// The answers the loop must give for `input`, and whether it must stop with
// an error: it does at the first line that is not UTF-8.
ExpectedRun expected_run(std::string_view input) {
  ExpectedRun expected;
  for (const std::string_view line : loop_input_lines(input)) {
    if (!valmora::utf8::is_valid(line)) {
      expected.fails = true;
      break;
    }
    if (!valmora::rpc_server::adapters::is_blank_line(line)) ++expected.answers;
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [input, seed] = fuzz_input(data, size);
  std::string output;
  const auto run = valmora::rpc_server::adapters::run_with_io(
      EchoHandler{}, PieceSource{input, PieceSizes{seed}}, PieceSink{&output, PieceSizes{~seed}});

  const ExpectedRun expected = expected_run(input);
  if (run.has_value() == expected.fails) __builtin_trap();
  const auto answers = loop_answers(output);
  if (!answers) __builtin_trap();  // every answer is a JSON object and ends its line
  if (answers->size() != expected.answers) __builtin_trap();

  // Reading ahead changes nothing but when lines are read: the same
  // answers, the same end.
  std::string ahead_output;
  const std::size_t in_flight = 2 + seed % 15;
  const auto ahead = valmora::rpc_server::adapters::run_with_io(
      EchoHandler{}, PieceSource{input, PieceSizes{~seed}},
      PieceSink{&ahead_output, PieceSizes{seed}}, in_flight);
  if (ahead.has_value() != run.has_value() || ahead_output != output) __builtin_trap();
  if (!ahead && !(ahead.error() == run.error())) __builtin_trap();
  return 0;
}
