#pragma once

#include <string>
#include <string_view>

namespace valmora::web_client {

// Replaces the password of the credentials in a URL-like text by "***", for
// texts that failed to parse and so cannot be serialized with `redacted()`.
// The rule does not rely on parsing, since a password may hold any
// character, "/", "?", "#" and "@" among them: the credentials run from the
// end of the scheme's "//" (the first ":" of the text followed by two
// slashes or backslashes), or else from the start of the text, to the last
// "@". The user name is what comes before their first ":" and stays; all
// after that ":" is the password. So "scheme://user:pw@host",
// "http:user:pw@host" (all but "http" hidden) and the bare "user:pw@host:port"
// form of a proxy are covered. Credentials without ":" are a user name alone
// and stay, as does a text without "@".
std::string redact_password(std::string_view text);

}  // namespace valmora::web_client
