#pragma once

// Byte-level helpers for the reader's and the writer's string loops. Runs of
// bytes that need no attention are skipped 16 at a time where SSE2 is there.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace valmora::json::detail {

inline unsigned byte_at(const char* p) noexcept { return static_cast<unsigned char>(*p); }

// True for the bytes that a string can hold as they are and that are plain
// ASCII: not '"', not '\\', not a control character, below 0x80.
inline constexpr std::array<bool, 256> kReadPlain = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0x20; c < 0x80; ++c) {
    table[c] = c != '"' && c != '\\';
  }
  return table;
}();

// True for the bytes that the writer copies as they are.
inline constexpr std::array<bool, 256> kWritePlain = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0x20; c < 0x100; ++c) {
    table[c] = c != '"' && c != '\\';
  }
  return table;
}();

// The first byte at or after `p` that is not plain for reading (or `end`).
inline const char* skip_read_plain(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A signed comparison with 0x20 catches control bytes and bytes >= 0x80.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_cmplt_epi8(bytes, space));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#endif
  while (p != end && kReadPlain[byte_at(p)]) {
    ++p;
  }
  return p;
}

#if defined(__SSE2__)
// One bit per byte of the 16 at `p` that the writer must escape.
inline unsigned write_special_mask(const char* p) noexcept {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // min(byte, 0x1F) == byte exactly for the unsigned bytes below 0x20.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                       control);
  return static_cast<unsigned>(_mm_movemask_epi8(special));
}
#endif

// The first byte at or after `p` that the writer must escape (or `end`).
inline const char* skip_write_plain(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
  const char* const begin = p;
  while (end - p >= 16) {
    if (const unsigned mask = write_special_mask(p); mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
  // A tail shorter than 16 bytes of a text of at least 16 is checked with
  // one load of the text's last 16 bytes; those before `p` are known plain.
  if (p != end && end - begin >= 16) {
    const unsigned mask = write_special_mask(end - 16);
    return mask != 0 ? end - 16 + std::countr_zero(mask) : end;
  }
#endif
  while (p != end && kWritePlain[byte_at(p)]) {
    ++p;
  }
  return p;
}

}  // namespace valmora::json::detail
