/*
 * Walks text one UTF-8 sequence at a time, to check it or to repair it. Both public functions step
 * by the length that sequence_length reports, which is at least 1, so their loops end. The check
 * stops at the first bad sequence, while the repair writes one U+FFFD for it and goes on.
 */
#include "utf8.hpp"

#include <cstddef>

namespace valmora::url::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `i`, or the length of the maximal
// subpart to replace by one U+FFFD (at least 1), with `valid` telling which.
std::size_t sequence_length(std::string_view text, std::size_t i, bool& valid) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  valid = false;
  if (lead < 0x80) {
    valid = true;
    return 1;
  }
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    // The first byte after these four leads has a narrower range: E0 and F0 would otherwise allow
    // overlong forms, ED surrogates, and F4 values above U+10FFFF.
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return 1;
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < needed; ++k) {
    if (i + length >= text.size()) return length;
    const unsigned char next = byte(i + length);
    // The offending byte is not counted, so the caller reads it again as a lead: E2 82 41 gives
    // length 2, then "A".
    if (next < lower || next > upper) return length;
    lower = 0x80;
    upper = 0xBF;
    ++length;
  }
  valid = true;
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    bool valid = false;
    i += sequence_length(text, i, valid);
    if (!valid) return false;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    bool valid = false;
    const std::size_t length = sequence_length(text, i, valid);
    if (valid) {
      out.append(text.substr(i, length));
    } else {
      out.append(kReplacement);
    }
    i += length;
  }
  return out;
}

}  // namespace valmora::url::detail
