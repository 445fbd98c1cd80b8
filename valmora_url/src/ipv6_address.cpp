/*
 * Converts between the bracketless text of an IPv6 address and its eight 16-bit pieces. Parsing
 * goes left to right, stores the pieces as they come and, once the text is used up, moves those
 * behind a "::" to the end. Writing first looks for the zero run to shorten, then prints the
 * pieces around it.
 */
#include "ipv6_address.hpp"

#include <cstddef>
#include <utility>

#include "valmora/base/ascii.hpp"

namespace valmora::url::detail {

std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  // Index of the first piece after the "::". A second "::" fails, as the split of the omitted
  // zeros would be ambiguous.
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // Yields -1 past the end, which no byte can equal because bytes are widened as unsigned.
  const auto at = [&](std::size_t k) -> int {
    return k < input.size() ? static_cast<unsigned char>(input[k]) : -1;
  };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(p) != -1) {
    if (piece_index == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(p) != -1 && ascii::is_hex_digit(input[p])) {
      value = value * 16 + static_cast<unsigned>(ascii::hex_value(input[p]));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // These digits were read as hex but are the first decimal part, so they are read again.
      p -= length;
      // The dotted part fills two pieces, so piece 6 is the last it can start at.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at(p) == -1 || !ascii::is_digit(input[p])) return std::nullopt;
        while (at(p) != -1 && ascii::is_digit(input[p])) {
          const int number = input[p] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two parts share a piece: "1.2" gives 1 * 0x100 + 2 = 0x0102.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon must be followed by something, so "1:" fails while "1::" goes on to the
      // compression branch.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // For "1::2" the pieces are 1, 0, 2 with compress = 2 and piece_index = 3, so one swap moves
    // the 2 from index 2 to index 7 and leaves zeros between.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is compressed to "::".
  std::size_t best_start = 8;
  // Starting at 1 keeps a lone zero piece from being compressed; best_start stays 8, which no
  // index matches.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // After an earlier piece its own ":" is already written, so one more completes the "::".
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xFU;
      // Leading zeros are dropped, but the last digit is written even for a zero piece.
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

}  // namespace valmora::url::detail
