/*
 * Percent-encodes and decodes bytes. The encode sets are spelled out once as a recursive constexpr
 * function and folded at compile time into a table with one bit per set, so that encoding a byte
 * costs a single lookup.
 */
#include "percent_encoding.hpp"

#include <array>
#include <cstddef>

#include "valmora/base/ascii.hpp"

namespace valmora::url::detail {
namespace {

constexpr bool contains(std::string_view chars, unsigned char byte) {
  return chars.find(static_cast<char>(byte)) != std::string_view::npos;
}

// The sets as written in the standard; only used to build the table below.
constexpr bool in_set_slow(unsigned char byte, EncodeSet set) {
  // Tested before the switch, so these bytes are in every set, whichever one is asked for.
  if (byte < 0x20 || byte > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      return contains(" \"<>`", byte);
    case EncodeSet::Query:
      return contains(" \"#<>", byte);
    case EncodeSet::SpecialQuery:
      return in_set_slow(byte, EncodeSet::Query) || byte == '\'';
    case EncodeSet::Path:
      return in_set_slow(byte, EncodeSet::Query) || contains("?^`{}", byte);
    case EncodeSet::Userinfo:
      return in_set_slow(byte, EncodeSet::Path) || contains("/:;=@[\\]|", byte);
    case EncodeSet::Component:
      return in_set_slow(byte, EncodeSet::Userinfo) || contains("$%&+,", byte);
    case EncodeSet::FormUrlencoded:
      return in_set_slow(byte, EncodeSet::Component) || contains("!'()~", byte);
  }
  return true;
}

// Depends on FormUrlencoded being the last enumerator. The eight sets fill the eight bits of a
// table entry; a ninth needs a wider entry type.
constexpr int kSetCount = static_cast<int>(EncodeSet::FormUrlencoded) + 1;

constexpr std::array<unsigned char, 256> make_table() {
  std::array<unsigned char, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    for (int set = 0; set < kSetCount; ++set) {
      if (in_set_slow(static_cast<unsigned char>(byte), static_cast<EncodeSet>(set))) {
        table[byte] = static_cast<unsigned char>(table[byte] | (1U << set));
      }
    }
  }
  return table;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// The extern declaration in the header gives this constant external linkage; without it, constexpr
// would make it local to this source.
constexpr std::array<unsigned char, 256> kEncodeSetTable = make_table();

void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    const char encoded[3] = {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    out.append(encoded, 3);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
  std::size_t run = 0;  // start of the bytes that stay as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!in_encode_set(byte, set)) continue;
    // Unencoded bytes are copied in runs. For "a b" in the Query set, the space at i = 1 flushes
    // "a", appends "%20" and sets run to 2; the final append adds "b".
    out.append(text, run, i - run);
    append_percent_encoded(out, byte, set);
    run = i + 1;
  }
  out.append(text.substr(run));
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it is copied as it stands, so malformed input does not
    // fail.
    if (text[i] == '%' && i + 2 < text.size() && ascii::is_hex_digit(text[i + 1]) &&
        ascii::is_hex_digit(text[i + 2])) {
      out.push_back(
          static_cast<char>(ascii::hex_value(text[i + 1]) * 16 + ascii::hex_value(text[i + 2])));
      // Decoded output is not scanned again: "%2541" becomes "%41", not "A".
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace valmora::url::detail
