/*
 * Runs tables of byte strings through the UTF-8 functions: classifying one sequence, validating
 * whole texts, encoding, decoding and replacing. The lengths expected for ill-formed input matter
 * as much as the valid flags, because replace_invalid advances by that length and writes one
 * U+FFFD per step.
 */
#include "valmora/base/utf8.hpp"
#include "valmora/base/concat.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace valmora::utf8 {
namespace {

Sequence first_sequence(std::string_view text) {
  return next_sequence(text.data(), text.data() + text.size());
}

// bytes owns its text because the NUL row is built from a temporary string, which a view would
// outlive.
struct SequenceCase {
  std::string_view name;
  std::string bytes;
  bool valid;
  std::size_t length;  // of the sequence, or of the part replaced by one U+FFFD
};

// One table for every reader of UTF-8: the first sequence of each text, and
// whether the text as a whole is well-formed.
TEST(Utf8Test, TellsWellFormedSequencesFromTheRest) {
  // In ED A0 80 the lead ED limits the second byte to 9F, so A0 is refused and the bad part is the
  // lead alone, length 1. In E2 82 the second byte fits and only the third is absent, so both
  // bytes form one part, length 2.
  const std::vector<SequenceCase> cases = {
      {"ascii", "a", true, 1},
      {"nul byte", std::string(1, '\0'), true, 1},
      {"smallest two bytes", "\xC2\x80", true, 2},
      {"largest two bytes", "\xDF\xBF", true, 2},
      {"smallest three bytes", "\xE0\xA0\x80", true, 3},
      {"last before the surrogates", "\xED\x9F\xBF", true, 3},
      {"first after the surrogates", "\xEE\x80\x80", true, 3},
      {"largest three bytes", "\xEF\xBF\xBF", true, 3},
      {"smallest four bytes", "\xF0\x90\x80\x80", true, 4},
      {"largest code point", "\xF4\x8F\xBF\xBF", true, 4},
      {"lone continuation", "\x80", false, 1},
      {"overlong two bytes", "\xC0\xAF", false, 1},
      {"overlong C1", "\xC1\xBF", false, 1},
      {"overlong three bytes", "\xE0\x9F\xBF", false, 1},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, 1},
      {"high surrogate", "\xED\xA0\x80", false, 1},
      {"low surrogate", "\xED\xBF\xBF", false, 1},
      {"above the largest code point", "\xF4\x90\x80\x80", false, 1},
      {"F5 lead", "\xF5\x80\x80\x80", false, 1},
      {"FF byte", "\xFF", false, 1},
      {"two bytes cut short", "\xC3", false, 1},
      {"three bytes cut short", "\xE2\x82", false, 2},
      {"four bytes cut short", "\xF0\x9F\x98", false, 3},
      {"cut short before ascii",
       "\xE2\x82"
       "a",
       false, 2},
      {"bad third byte", "\xE2\x82\x41", false, 2},
      {"bad fourth byte", "\xF0\x9F\x98\xC0", false, 3},
  };
  for (const SequenceCase& c : cases) {
    const Sequence sequence = first_sequence(c.bytes);
    EXPECT_EQ(sequence.valid, c.valid) << c.name;
    EXPECT_EQ(sequence.length, c.length) << c.name;
    // This holds because each row is either a single whole sequence or ill-formed from its first
    // byte. A row with a good sequence followed by bad bytes would need its own expected value for
    // the whole text.
    EXPECT_EQ(is_valid(c.bytes), c.valid) << c.name;
  }
}

// is_valid takes ASCII eight bytes at a time; the step must not hide a bad
// byte nor a cut sequence anywhere in the word or after it.
TEST(Utf8Test, ValidatesWholeTextsAcrossItsAsciiSteps) {
  // 37 is four words of eight and five bytes more, so whatever follows the run sits inside the
  // fifth word. With "abcdefg\x80" the text has 45 bytes: five words pass as ASCII, and the last
  // five bytes are checked one at a time.
  const std::string run(37, 'a');
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"{\"id\":1}\r", true},
      {run + "\xFF" + run, false},
      {run + "\xC3\xA9" + run, true},
      {run + "abcdefg\x80", false},
      {run + "abcdef\xC3", false},
      {valmora::concat({"\xC3\xA9", run, "\xE2\x82\xAC"}), true},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(is_valid(text), valid) << text.size();
  }
}

TEST(Utf8Test, EncodesAndDecodesEveryLength) {
  // The rows hold the smallest and largest code point of each encoded length, plus U+D7FF and
  // U+E000 on either side of the surrogates, which append does not accept.
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [code_point, bytes] : cases) {
    // Starting from "x" shows that append adds to the string and leaves what was there.
    std::string out = "x";
    append(out, code_point);
    EXPECT_EQ(out, valmora::concat({"x", bytes})) << static_cast<unsigned>(code_point);
    EXPECT_EQ(decode(bytes.data(), bytes.size()), code_point) << static_cast<unsigned>(code_point);
  }
}

// Each maximal ill-formed part becomes one U+FFFD, as a browser decodes.
TEST(Utf8Test, ReplacesEachIllFormedPartByOneReplacementCharacter) {
  const std::string_view kFffd = "\xEF\xBF\xBD";
  // ED A0 80 gives three replacements: A0 may not follow ED, so the lead is replaced alone, and A0
  // and 80 then each count as a lone continuation byte. F0 9F 98 gives only one, since all three
  // bytes begin a well-formed sequence.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain \xC3\xA9", "plain \xC3\xA9"},
      {"a\xFF"
       "b",
       valmora::concat({"a", kFffd, "b"})},
      {"\xE2\x82"
       "a",
       std::string(kFffd) + "a"},
      {"\xF0\x9F\x98", std::string(kFffd)},
      {"\xED\xA0\x80", std::string(kFffd) + std::string(kFffd) + std::string(kFffd)},
      {"\xC0\xAF", std::string(kFffd) + std::string(kFffd)},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(replace_invalid(text), expected);
  }
}

}  // namespace
}  // namespace valmora::utf8
