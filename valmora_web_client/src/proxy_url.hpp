#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace valmora::web_client {

// Reads a proxy text as libcurl should be given it:
// "scheme://[user[:password]@]host:port". The text is parsed as a URL that
// must have a host; a text without a scheme, or one that parses without a
// host (the "host:port" form), is read again with "http://" in front. A
// missing port is 80 for http, 443 for https and 1080 for the socks schemes.
// Nothing results for other schemes or when no URL with a host results.
std::optional<std::string> parse_proxy(std::string_view text);

}  // namespace valmora::web_client
