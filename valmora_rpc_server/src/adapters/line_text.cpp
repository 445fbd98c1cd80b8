/*
 * Decides whether a line holds nothing but Unicode white space, decoding it one UTF-8 sequence at
 * a time.
 */
#include "valmora/rpc_server/adapters/line_text.hpp"

#include "valmora/base/utf8.hpp"

namespace valmora::rpc_server::adapters {
namespace {

bool is_white_space(char32_t code) noexcept {
  switch (code) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return code >= 0x2000 && code <= 0x200A;
  }
}

}  // namespace

// An empty line is blank. A byte that is not valid UTF-8 makes the line non-blank, and validity is
// tested first so that only whole sequences are decoded.
bool is_blank_line(std::string_view text) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const utf8::Sequence sequence = utf8::next_sequence(p, end);
    if (!sequence.valid || !is_white_space(utf8::decode(p, sequence.length))) return false;
    p += sequence.length;
  }
  return true;
}

}  // namespace valmora::rpc_server::adapters
