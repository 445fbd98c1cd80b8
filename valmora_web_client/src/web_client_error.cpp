#include "valmora/web_client/web_client_error.hpp"

#include <string_view>

#include "secret_redaction.hpp"

namespace valmora::web_client {

namespace {

std::string_view prefix_of(WebClientError::Kind kind) {
  switch (kind) {
    case WebClientError::Kind::InvalidBaseUri:
      return "Invalid base URI: ";
    case WebClientError::Kind::InvalidHeaderName:
      return "Invalid header name: ";
    case WebClientError::Kind::InvalidHeaderValue:
      return "Invalid header value: ";
    case WebClientError::Kind::InvalidProxy:
      return "Invalid proxy: ";
    case WebClientError::Kind::ClientBuild:
      return "Unable to build web client: ";
    case WebClientError::Kind::InvalidPath:
      return "Invalid path for base URI: ";
  }
  return "Web client error: ";
}

}  // namespace

std::string WebClientError::message() const {
  std::string out(prefix_of(kind));
  out += redact_password(text);
  return out;
}

}  // namespace valmora::web_client
