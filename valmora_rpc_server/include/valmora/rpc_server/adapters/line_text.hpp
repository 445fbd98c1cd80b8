#pragma once

#include <string_view>

namespace valmora::rpc_server::adapters {

// True when `text` is well-formed UTF-8 that holds nothing but Unicode White_Space
// characters (or nothing at all).
bool is_blank_line(std::string_view text) noexcept;

}  // namespace valmora::rpc_server::adapters
