#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace valmora::mcp_server {

// `text` made fit to quote in one line of a message: valid UTF-8 (a broken
// sequence becomes U+FFFD), every run of blanks, line breaks and control
// characters one space, none at either end, and at most `most` code points
// of it: a longer text is cut there and ends with "…".
std::string one_line_text(std::string_view text, std::size_t most);

}  // namespace valmora::mcp_server
