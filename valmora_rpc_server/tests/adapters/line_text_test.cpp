#include "valmora/rpc_server/adapters/line_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace valmora::rpc_server::adapters {
namespace {

struct TextCase {
  std::string_view name;
  std::string text;
  bool expected;
};

TEST(LineTextTest, AcceptsOnlyWellFormedUtf8) {
  const std::string ascii_run(37, 'a');
  const std::vector<TextCase> cases = {
      {"empty", "", true},
      {"ascii", "{\"id\":1}\r", true},
      {"two, three and four bytes",
       "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},
      {"nul byte", std::string("a\0b", 3), true},
      {"lone continuation", "\x80", false},
      {"overlong two bytes", "\xC0\xAF", false},
      {"overlong C1", "\xC1\xBF", false},
      {"overlong three bytes", "\xE0\x9F\xBF", false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"FF byte", "\xFF", false},
      {"truncated at the end", "ab\xE2\x82", false},
      {"truncated before ascii",
       "\xE2\x82"
       "a",
       false},
      {"bad third byte", "\xE2\x82\x41", false},
      // The eight-byte fast path must not step over a bad byte.
      {"bad byte after a long ascii run", ascii_run + "\xFF" + ascii_run, false},
      {"good byte after a long ascii run", ascii_run + "\xC3\xA9" + ascii_run, true},
      {"bad byte in the last word", ascii_run + "abcdefg\x80", false},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.expected) << c.name;
  }
}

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
