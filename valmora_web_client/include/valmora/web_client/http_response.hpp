#pragma once

#include <cstdint>
#include <string>

#include "valmora/url/url.hpp"

namespace valmora::web_client {

// The final response of a GET, after redirects.
struct HttpResponse {
  std::uint16_t status;
  // The reason phrase for messages: the one the server sent when it differs
  // from the standard phrase of the status (non-printable bytes escaped), else
  // the standard phrase, else "<unknown status code>".
  std::string reason;
  url::Url url;  // the URL that gave this response
  // The bytes of the body, as far as they arrived; of an error status (400
  // to 599) only the first kMaxErrorBodyBytes, the rest left unread.
  std::string body;
  // The head arrived but the body did not arrive whole (connection lost,
  // total time-out): `body` must not be used.
  bool body_failed = false;
  std::string content_type{};  // as sent; empty when no Content-Type came

  bool is_client_error() const noexcept { return status >= 400 && status <= 499; }
  bool is_server_error() const noexcept { return status >= 500 && status <= 599; }

  // "HTTP status client error (404 Not Found) for url (URL)" for 400 to 499,
  // "HTTP status server error (...)" for 500 to 599; empty for other codes.
  std::string status_error_message() const;
  // "request or response body error for url (URL)".
  std::string body_error_message() const;
  // "error decoding response body for url (URL)".
  std::string decode_error_message() const;
};

}  // namespace valmora::web_client
