/*
 * Flattens text of any origin into one line of limited length. Each run of blanks and controls
 * becomes a single space, bytes that are not valid UTF-8 become U+FFFD, and text that does not fit
 * ends in an ellipsis.
 */
#include "valmora/mcp_server/one_line_text.hpp"

#include <cstdint>

#include "valmora/base/utf8.hpp"

namespace valmora::mcp_server {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";     // U+2026

// Blanks, and whatever could break or hide a line: C0 and C1 controls,
// DEL, and the line and paragraph separators.
bool is_gap(std::uint32_t code_point) {
  return code_point <= 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0x2028 ||
         code_point == 0x2029;
}

}  // namespace

std::string one_line_text(std::string_view text, std::size_t most) {
  std::string out;
  std::size_t code_points = 0;
  bool gap = false;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const utf8::Sequence sequence = utf8::next_sequence(p, end);
    const std::string_view bytes =
        sequence.valid ? std::string_view(p, sequence.length) : kReplacement;
    const std::uint32_t code_point =
        sequence.valid ? utf8::decode(p, sequence.length) : std::uint32_t{0xFFFD};
    p += sequence.length;
    if (is_gap(code_point)) {
      // Only noted, not written: the space goes out with the next visible character, so leading
      // and trailing gaps vanish.
      gap = !out.empty();
      continue;
    }
    // A pending space counts too. With most = 3, "a b c" holds 3 code points after "a b"; "c"
    // would make 5, so the result is "a b…", the ellipsis coming on top of the limit.
    if (code_points + (gap ? 2 : 1) > most) {
      out += kEllipsis;
      return out;
    }
    if (gap) {
      out += ' ';
      ++code_points;
      gap = false;
    }
    out += bytes;
    ++code_points;
  }
  return out;
}

}  // namespace valmora::mcp_server
