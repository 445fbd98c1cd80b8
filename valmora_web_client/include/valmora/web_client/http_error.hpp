#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "valmora/url/url.hpp"

namespace valmora::web_client {

// An exchange that ended without a response head to look at.
struct HttpError {
  enum class Kind : std::uint8_t {
    Builder,   // the URL cannot be requested (no host, not http or https)
    Request,   // nothing usable came back: resolve, connect, TLS, proxy, time-out
    Redirect,  // a redirect could not be followed (too many, bad Location)
  };

  Kind kind;
  url::Url url;  // the URL of the request that failed

  // "builder error", "error sending request" or "error following redirect".
  std::string_view description() const noexcept;
  // The description followed by " for url (URL)", the password shown as "***".
  std::string message() const;
};

// `description` followed by " for url (", the URL with its password shown as
// "***", and ")": the form of every failure text of an exchange.
std::string describe_for_url(std::string_view description, const url::Url& url);

}  // namespace valmora::web_client
