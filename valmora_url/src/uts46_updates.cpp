#include "uts46_updates.hpp"

#include <cstddef>
#include <optional>

#include "valmora/base/utf8.hpp"

namespace valmora::url::detail {
namespace {

// What newer UTS #46 tables (Unicode 16) do with code points that the ICU of
// Debian 12 (Unicode 15.0) still rejects or maps otherwise: Georgian capitals
// and a few other capitals map to their small letters, capital sharp s to
// sharp s, six compatibility ideographs to their canonical forms, and the
// default-ignorable fillers and format controls are dropped. Returns
// nullopt to keep the code point, U+0000 to drop it.
std::optional<char32_t> newer_uts46_mapping(char32_t cp) noexcept {
  if ((cp >= 0x10A0 && cp <= 0x10C5) || cp == 0x10C7 || cp == 0x10CD) return cp + 0x1C60;
  switch (cp) {
    case 0x1E9E:
      return 0x00DF;
    case 0x2132:
      return 0x214E;
    case 0x2183:
      return 0x2184;
    case 0x04C0:
      return 0x04CF;
    case 0xF951:
      return 0x964B;
    case 0x2F868:
      return 0x36FC;
    case 0x2F874:
      return 0x5F53;
    case 0x2F91F:
      return 0x243AB;
    case 0x2F95F:
      return 0x7AEE;
    case 0x2F9BF:
      return 0x45D7;
    case 0x115F:
    case 0x1160:
    case 0x17B4:
    case 0x17B5:
    case 0x3164:
    case 0xFFA0:
      return 0;
    default:
      break;
  }
  if (cp >= 0x1D173 && cp <= 0x1D17A) return 0;
  // The ideographic and full-width full stops separate labels like ".".
  if (cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61) return U'.';
  return std::nullopt;
}

}  // namespace

std::string apply_newer_uts46_mappings(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  const char* p = domain.data();
  const char* const end = p + domain.size();
  while (p != end) {
    // The host parser hands over well-formed text; anything else is kept as is.
    const utf8::Sequence sequence = utf8::next_sequence(p, end);
    const auto mapped = sequence.valid && sequence.length > 1
                            ? newer_uts46_mapping(utf8::decode(p, sequence.length))
                            : std::nullopt;
    if (!mapped) {
      out.append(p, sequence.length);
    } else if (*mapped != 0) {
      utf8::append(out, *mapped);
    }
    p += sequence.length;
  }
  return out;
}

}  // namespace valmora::url::detail
