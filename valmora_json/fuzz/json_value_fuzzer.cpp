// libFuzzer entry for the JSON reader and writer: the skipping reader accepts
// exactly the texts that the full parser accepts, and a parsed value written
// out parses again to the same value and the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_writer.hpp"

namespace {

// Above this size the unlimited-depth parse is left out: its tree could nest
// deep enough for its destruction to exhaust the stack.
constexpr std::size_t kUnlimitedDepthMaxSize = 8192;

bool skips_whole_text(std::string_view text) {
  valmora::json::JsonReader reader(text);
  return reader.skip_value() && reader.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using valmora::json::parse_json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (size <= kUnlimitedDepthMaxSize) {
    // A depth limit of the text's size is no limit at all.
    const bool parses = parse_json(text, size + 1).has_value();
    if (parses != skips_whole_text(text)) __builtin_trap();
  }

  auto value = parse_json(text);
  if (!value) return 0;
  const std::string written = valmora::json::to_json(*value);
  auto again = parse_json(written);
  if (!again || !(*again == *value)) __builtin_trap();
  if (valmora::json::to_json(*again) != written) __builtin_trap();
  return 0;
}
