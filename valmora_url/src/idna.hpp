#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace valmora::url::detail {

// Domain to ASCII for a host of a special URL (not strict): an ASCII domain
// is only lower-cased; any other goes through UTS #46 ToASCII (ICU).
// Fails when the result is empty or holds a forbidden domain code point.
// `domain` is UTF-8 text.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace valmora::url::detail
