#pragma once

#include <array>
#include <string>
#include <string_view>

namespace valmora::url::detail {

// The percent-encode sets of the URL Standard, each a superset of the one
// before it except where noted. Bytes of 0x80 and above are in every set, so
// encoding UTF-8 byte by byte encodes each non-ASCII code point.
enum class EncodeSet {
  C0Control,
  Fragment,        // C0 control set and space " < > `
  Query,           // C0 control set and space " # < >
  SpecialQuery,    // query set and '
  Path,            // query set and ? ^ ` { }
  Userinfo,        // path set and / : ; = @ [ \ ] | ^
  Component,       // userinfo set and $ % & + ,
  FormUrlencoded,  // component set and ! ' ( ) ~
};

// Bit `set` of entry `byte` tells whether the byte is in that set.
extern const std::array<unsigned char, 256> kEncodeSetTable;

inline bool in_encode_set(unsigned char byte, EncodeSet set) noexcept {
  return ((kEncodeSetTable[byte] >> static_cast<int>(set)) & 1U) != 0;
}

// Appends `byte`, percent-encoded ("%XX", upper-case hex) when it is in `set`.
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);

// Appends every byte of `text` through append_percent_encoded.
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);

// Replaces each "%" followed by two hex digits with the byte they name.
std::string percent_decode(std::string_view text);

}  // namespace valmora::url::detail
