#include "valmora/web_client/http_error.hpp"

namespace valmora::web_client {

std::string describe_for_url(std::string_view description, const url::Url& url) {
  const std::string shown = url.redacted();
  std::string out;
  // The 11 is the 10 characters of " for url (" plus the closing parenthesis, so the appends below
  // need no further allocation.
  out.reserve(description.size() + shown.size() + 11);
  out.append(description);
  out.append(" for url (");
  out.append(shown);
  out.push_back(')');
  return out;
}

std::string_view HttpError::description() const noexcept {
  switch (kind) {
    case Kind::Builder:
      return "builder error";
    case Kind::Request:
      return "error sending request";
    case Kind::Redirect:
      return "error following redirect";
  }
  // Reached only by a value outside the cases above; without it the function would end with no
  // result.
  return "error sending request";
}

std::string HttpError::message() const { return describe_for_url(description(), url); }

}  // namespace valmora::web_client
