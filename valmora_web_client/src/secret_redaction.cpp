#include "secret_redaction.hpp"

namespace valmora::web_client {

namespace {

bool is_slash(char c) { return c == '/' || c == '\\'; }

// Where the credentials would begin: after "scheme://" when the text's first
// ":" introduces two slashes, else at the start.
std::size_t credentials_start(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon + 2 < text.size() && is_slash(text[colon + 1]) &&
      is_slash(text[colon + 2])) {
    return colon + 3;
  }
  return 0;
}

}  // namespace

std::string redact_password(std::string_view text) {
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos) return std::string(text);
  const std::size_t start = credentials_start(text);
  if (start > at) return std::string(text);
  const std::size_t colon = text.substr(start, at - start).find(':');
  // No ":" means a user name alone; an empty password has nothing to hide.
  if (colon == std::string_view::npos || start + colon + 1 == at) return std::string(text);
  std::string out;
  out.reserve(text.size());
  out.append(text.substr(0, start + colon + 1));
  out.append("***");
  out.append(text.substr(at));
  return out;
}

}  // namespace valmora::web_client
