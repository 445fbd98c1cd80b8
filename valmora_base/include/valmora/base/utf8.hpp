#pragma once

// UTF-8 as every part of the server reads and writes it. Well-formed means
// the shortest form of a code point, no UTF-16 surrogate (U+D800..U+DFFF)
// and nothing above U+10FFFF.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace valmora::utf8 {

// What starts at some byte: one well-formed sequence of `length` bytes, or,
// when not `valid`, the bytes (at least one) that a decoder replaces by one
// U+FFFD, which are the longest start of a well-formed sequence found there.
struct Sequence {
  std::size_t length = 0;
  bool valid = false;
};

// The sequence at `p`, which lies before `end`.
constexpr Sequence next_sequence(const char* p, const char* end) noexcept {
  const auto byte = [](char c) -> unsigned { return static_cast<unsigned char>(c); };
  const unsigned lead = byte(*p);
  if (lead < 0x80) return Sequence{1, true};
  std::size_t length = 0;
  unsigned low = 0x80;   // the bounds of the second byte, which exclude
  unsigned high = 0xBF;  // overlong forms, surrogates and code points above U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Sequence{1, false};
  }
  for (std::size_t taken = 1; taken < length; ++taken) {
    if (p + taken == end) return Sequence{taken, false};
    const unsigned next = byte(p[taken]);
    if (next < low || next > high) return Sequence{taken, false};
    low = 0x80;
    high = 0xBF;
  }
  return Sequence{length, true};
}

// True when all of `text` is well-formed.
inline bool is_valid(std::string_view text) noexcept {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    // Lines and URLs are mostly ASCII: take eight such bytes at a time.
    if (end - p >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      if ((word & kHighBits) == 0) {
        p += 8;
        continue;
      }
    }
    const Sequence sequence = next_sequence(p, end);
    if (!sequence.valid) return false;
    p += sequence.length;
  }
  return true;
}

// The code point of the well-formed sequence of `length` bytes at `p`.
constexpr char32_t decode(const char* p, std::size_t length) noexcept {
  const auto lead = static_cast<unsigned char>(*p);
  if (length == 1) return lead;
  // The lead keeps 5, 4 or 3 bits of the code point; each other byte 6.
  char32_t code_point = lead & (0x7FU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    code_point = (code_point << 6U) | (static_cast<unsigned char>(p[i]) & 0x3FU);
  }
  return code_point;
}

// Appends the encoding of `code_point`, which is at most U+10FFFF and not a
// surrogate.
inline void append(std::string& out, char32_t code_point) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  char bytes[4];
  std::size_t length = 0;
  if (code_point < 0x80) {
    bytes[length++] = byte(code_point);
  } else if (code_point < 0x800) {
    bytes[length++] = byte(0xC0 | (code_point >> 6));
    bytes[length++] = byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    bytes[length++] = byte(0xE0 | (code_point >> 12));
    bytes[length++] = byte(0x80 | ((code_point >> 6) & 0x3F));
    bytes[length++] = byte(0x80 | (code_point & 0x3F));
  } else {
    bytes[length++] = byte(0xF0 | (code_point >> 18));
    bytes[length++] = byte(0x80 | ((code_point >> 12) & 0x3F));
    bytes[length++] = byte(0x80 | ((code_point >> 6) & 0x3F));
    bytes[length++] = byte(0x80 | (code_point & 0x3F));
  }
  out.append(bytes, length);
}

// `text` decoded the way a browser turns bytes into a string: each maximal
// ill-formed subsequence becomes U+FFFD; well-formed text comes back as is.
inline std::string replace_invalid(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size() + 8);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const Sequence sequence = next_sequence(p, end);
    if (sequence.valid) {
      out.append(p, sequence.length);
    } else {
      out.append(kReplacement);
    }
    p += sequence.length;
  }
  return out;
}

}  // namespace valmora::utf8
