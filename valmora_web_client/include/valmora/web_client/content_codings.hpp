#pragma once

#include <string_view>

namespace valmora::web_client {

// Whether `value` may be the Accept-Encoding of every request: a
// comma-separated list of gzip, deflate, br, zstd and identity, in any case,
// with optional blanks around the commas. No element may be empty, and
// neither `*` nor weights (`;q=`) are taken.
bool is_supported_accept_encoding(std::string_view value);

// Whether the HTTP library decodes a body in `coding` (a name from a
// Content-Encoding header, in any case).
bool is_decodable_coding(std::string_view coding);

// Whether every coding that a Content-Encoding header value lists is
// decodable; an empty element counts as none.
bool are_decodable_codings(std::string_view header_value);

}  // namespace valmora::web_client
