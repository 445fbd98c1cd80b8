#pragma once

// The lines a stdio loop reads and the answers it writes, as the fuzz
// targets of both loops check them.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_value.hpp"

namespace valmora::rpc_server::fuzz_support {

// Splits `input` the way a loop must: a line ends at a line feed, which takes
// one carriage return before it along; a last line needs none.
inline std::vector<std::string_view> loop_input_lines(std::string_view input) {
  std::vector<std::string_view> lines;
  while (!input.empty()) {
    const std::size_t feed = input.find('\n');
    std::string_view line = input.substr(0, feed);
    input = feed == std::string_view::npos ? std::string_view() : input.substr(feed + 1);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  return lines;
}

// The answers in a loop's `output`, one JSON object a line; none when a line
// holds anything else or the last one does not end with a line feed.
inline std::optional<std::vector<json::JsonObject>> loop_answers(std::string_view output) {
  std::vector<json::JsonObject> answers;
  while (!output.empty()) {
    const std::size_t feed = output.find('\n');
    if (feed == std::string_view::npos) return std::nullopt;
    auto answer = json::parse_json(output.substr(0, feed));
    if (!answer || !answer->is_object()) return std::nullopt;
    answers.push_back(std::move(answer->as_object()));
    output.remove_prefix(feed + 1);
  }
  return answers;
}

}  // namespace valmora::rpc_server::fuzz_support
