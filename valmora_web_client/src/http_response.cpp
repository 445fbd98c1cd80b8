/*
 * Words the error messages for a response that arrived but cannot be used, each completed by
 * describe_for_url with the URL of the response.
 */
#include "valmora/web_client/http_response.hpp"

#include "valmora/web_client/http_error.hpp"

namespace valmora::web_client {

std::string HttpResponse::status_error_message() const {
  std::string description;
  if (is_client_error()) {
    description = "HTTP status client error (";
  } else if (is_server_error()) {
    description = "HTTP status server error (";
  } else {
    // A status that is no error has no message, so callers test the status first, as judge_answer
    // does.
    return {};
  }
  // Status 404 with the reason "Not Found" gives "HTTP status client error (404 Not Found)" before
  // the URL is added.
  description += std::to_string(status);
  description += ' ';
  description += reason;
  description += ')';
  return describe_for_url(description, url);
}

std::string HttpResponse::body_error_message() const {
  return describe_for_url("request or response body error", url);
}

std::string HttpResponse::decode_error_message() const {
  return describe_for_url("error decoding response body", url);
}

}  // namespace valmora::web_client
