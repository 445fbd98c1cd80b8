#pragma once

#include <string_view>

namespace valmora::web_client {

// A header name is a non-empty token: letters, digits and !#$%&'*+-.^_`|~.
bool is_valid_header_name(std::string_view name);

// A header value holds no control characters other than horizontal tab
// (so no NUL, CR or LF that would end or split the header line).
bool is_valid_header_value(std::string_view value);

}  // namespace valmora::web_client
