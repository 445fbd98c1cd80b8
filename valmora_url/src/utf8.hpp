#pragma once

#include <string>
#include <string_view>

namespace valmora::url::detail {

// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view text) noexcept;

// Decodes `text` as UTF-8 the way a browser turns bytes into a string: each
// maximal invalid subsequence becomes U+FFFD; valid text comes back as is.
std::string replace_invalid_utf8(std::string_view text);

}  // namespace valmora::url::detail
