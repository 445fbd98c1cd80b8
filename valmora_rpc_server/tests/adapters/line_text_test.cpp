/*
 * Checks which lines is_blank_line takes for blank, on a table of UTF-8 texts with white space
 * inside and beyond ASCII and characters that only resemble it.
 */
#include "valmora/rpc_server/adapters/line_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace valmora::rpc_server::adapters {
namespace {

struct TextCase {
  std::string_view name;
  // A std::string with a given length can hold a nul byte, at which a plain literal would end.
  std::string text;
  bool expected;
};

// The server leaves blank lines unanswered, so a character wrongly counted as white space would
// turn a parse error into silence.
TEST(LineTextTest, BlankMeansUnicodeWhiteSpaceOnly) {
  const std::vector<TextCase> cases = {
      {"empty", "", true},
      {"spaces and tabs", "  \t \t", true},
      {"ascii controls counted as space", "\x0B\x0C\r\n", true},
      {"next line and no-break space", "\xC2\x85\xC2\xA0", true},
      {"ogham space mark", "\xE1\x9A\x80", true},
      {"en quad to hair space", "\xE2\x80\x80\xE2\x80\x8A", true},
      {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", true},
      {"narrow and medium spaces", "\xE2\x80\xAF\xE2\x81\x9F", true},
      {"ideographic space", "\xE3\x80\x80", true},
      {"zero width space is not white space", "\xE2\x80\x8B", false},
      {"byte order mark is not white space", "\xEF\xBB\xBF", false},
      {"information separator is not white space", "\x1F", false},
      {"nul", std::string(1, '\0'), false},
      {"text between spaces", " x ", false},
      {"text after spaces", "\xC2\xA0{}", false},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(is_blank_line(c.text), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace valmora::rpc_server::adapters
