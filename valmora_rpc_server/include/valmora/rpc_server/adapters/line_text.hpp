#pragma once

#include <string_view>

namespace valmora::rpc_server::adapters {

// True when `text` is well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) noexcept;

// True when valid UTF-8 `text` holds nothing but Unicode White_Space
// characters (or nothing at all).
bool is_blank_line(std::string_view text) noexcept;

}  // namespace valmora::rpc_server::adapters
