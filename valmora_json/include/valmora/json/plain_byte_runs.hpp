#pragma once

// Runs of digits found a word at a time, for the plain number test
// (plain_scalar_text.hpp). A word test reads only bytes of the text held
// now: it is used where a whole word is left, and the byte loop nearer the
// end.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "valmora/base/ascii.hpp"

namespace valmora::json::detail {

// The first byte at or after `at` that is not a digit (or the text's end),
// one byte at a time.
inline std::size_t skip_digits_bytewise(std::string_view text, std::size_t at) noexcept {
  while (at < text.size() && ascii::is_digit(text[at])) ++at;
  return at;
}

// How many of the 8 bytes at `p` are digits before the first that is not
// (8 when all are). A byte is a digit when its high half is 3 and adding 6
// leaves the high half 3; each test leaves a byte 0 just for a digit. Adding
// 6 carries into the next byte only from a byte of 0xFA or more, which is
// no digit, so the bytes up to the first other byte are tested truly.
inline std::size_t leading_digits_of_8(const char* p) noexcept {
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0U;
  constexpr std::uint64_t kThrees = 0x3030303030303030U;
  constexpr std::uint64_t kSixes = 0x0606060606060606U;
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  // The first byte is made the lowest, so that carries run to later bytes.
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  const std::uint64_t not_digit =
      ((word & kHighHalves) ^ kThrees) | (((word + kSixes) & kHighHalves) ^ kThrees);
  return static_cast<std::size_t>(std::countr_zero(not_digit)) / 8;
}

// skip_digits_bytewise, 8 bytes at a time while 8 are left.
inline std::size_t skip_digits_by_8(std::string_view text, std::size_t at) noexcept {
  while (text.size() - at >= 8) {
    const std::size_t digits = leading_digits_of_8(text.data() + at);
    at += digits;
    if (digits < 8) return at;
  }
  return skip_digits_bytewise(text, at);
}

#if defined(__SSE2__)
// One bit per byte of the 16 at `p` that is a digit. Bytes of 0x80 and above
// compare as negative, below '0'.
inline unsigned digit_mask(const char* p) noexcept {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
  return static_cast<unsigned>(_mm_movemask_epi8(digit));
}
#endif

// Which of the first bytes of a text are digits, found in one load where
// SSE2 is there and 16 bytes are held: bit i for byte i, of `size` bytes
// (0 when none were tested).
struct DigitWindow {
  unsigned digits = 0;
  std::size_t size = 0;
};

inline DigitWindow digit_window(std::string_view text) noexcept {
#if defined(__SSE2__)
  if (text.size() >= 16) return {digit_mask(text.data()), 16};
#endif
  static_cast<void>(text);
  return {};
}

// The first byte at or after `at` (at most the text's size) that is not a
// digit, or the text's end; read from `window` while the run stays within
// it. The bits above the window are set in ~digits, so the count stops at
// its end.
inline std::size_t skip_digits(std::string_view text, const DigitWindow& window,
                               std::size_t at) noexcept {
  if (at < window.size) {
    at += static_cast<std::size_t>(std::countr_zero(~window.digits >> at));
    if (at < window.size) return at;
  }
  return skip_digits_by_8(text, at);
}

}  // namespace valmora::json::detail
