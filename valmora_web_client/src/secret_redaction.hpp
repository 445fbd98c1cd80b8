#pragma once

#include <string>
#include <string_view>

namespace valmora::web_client {

// Replaces the password of the credentials in a URL-like text by "***", for
// texts that failed to parse and so cannot be serialized with `redacted()`.
// The credentials are the part before the last "@" of the first segment
// (between "/", "\", "?" and "#") that holds an "@"; the password is what
// follows the first ":" in them. That covers "scheme://user:pw@host",
// "http:user:pw@host" and the bare "user:pw@host:port" form of a proxy; a
// text without credentials comes back unchanged.
std::string redact_password(std::string_view text);

}  // namespace valmora::web_client
