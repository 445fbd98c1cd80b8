#include "valmora/rpc_server/adapters/line_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace valmora::rpc_server::adapters {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0U) == 0x80U; }

// Decodes the code point at `position` of valid UTF-8 text and advances past it.
char32_t decode_next(std::string_view text, std::size_t& position) noexcept {
  const auto lead = static_cast<unsigned char>(text[position]);
  std::size_t length = 1;
  char32_t code = lead;
  if (lead >= 0xF0U) {
    length = 4;
    code = lead & 0x07U;
  } else if (lead >= 0xE0U) {
    length = 3;
    code = lead & 0x0FU;
  } else if (lead >= 0xC0U) {
    length = 2;
    code = lead & 0x1FU;
  }
  for (std::size_t i = 1; i < length && position + i < text.size(); ++i) {
    code = (code << 6U) | (static_cast<unsigned char>(text[position + i]) & 0x3FU);
  }
  position += length;
  return code;
}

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

bool is_valid_utf8(std::string_view text) noexcept {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    // Long lines are mostly ASCII: take eight such bytes at a time.
    if (i + 8 <= size) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80U) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80U;   // bounds of the second byte, which exclude
    unsigned char high = 0xBFU;  // overlong forms, surrogates and > U+10FFFF
    if (lead >= 0xC2U && lead <= 0xDFU) {
      length = 2;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
      length = 3;
      if (lead == 0xE0U) low = 0xA0U;
      if (lead == 0xEDU) high = 0x9FU;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
      length = 4;
      if (lead == 0xF0U) low = 0x90U;
      if (lead == 0xF4U) high = 0x8FU;
    } else {
      return false;
    }
    if (size - i < length) {
      return false;
    }
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) {
      return false;
    }
    for (std::size_t k = 2; k < length; ++k) {
      if (!is_continuation(static_cast<unsigned char>(text[i + k]))) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

bool is_blank_line(std::string_view text) noexcept {
  std::size_t position = 0;
  while (position < text.size()) {
    if (!is_white_space(decode_next(text, position))) {
      return false;
    }
  }
  return true;
}

}  // namespace valmora::rpc_server::adapters
