#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "valmora/base/environment.hpp"
#include "valmora/base/result.hpp"
#include "valmora/web_client/log_level.hpp"
#include "valmora/web_client/web_client.hpp"
#include "valmora/web_client/web_client_error.hpp"

namespace valmora::web_client {

// Milliseconds held as an unsigned 64-bit count, so that every configured value
// fits. Any std::chrono duration of whole milliseconds or coarser converts to it.
using Milliseconds = std::chrono::duration<std::uint64_t, std::milli>;

// The largest response body read by default: far above any real page, far
// below what would exhaust the machine.
inline constexpr std::uint64_t kDefaultMaxBodyBytes = std::uint64_t{1} << 30;

// The settings of a web client, consumed by `build`.
struct WebClientConfig {
  // Extra headers for every request; an entry replaces a default header of
  // the same name (the only default is "accept: */*").
  std::map<std::string, std::string> default_headers;
  // Absolute base URI that endpoint paths are resolved against.
  std::string base_uri;
  // Proxy for every request whatever the target's scheme. When absent, the
  // conventional proxy variables of the environment are honoured.
  std::optional<std::string> proxy;
  // Total time of one request. Zero makes every request fail; values beyond
  // what the HTTP library can hold mean no limit.
  Milliseconds timeout{30000};
  // Time to open a connection. Zero makes every request fail; values beyond
  // what the HTTP library can hold mean no limit.
  Milliseconds connect_timeout{10000};
  // The most bytes of a response body that are read; a longer body, or a
  // Content-Length above it, fails the request as a body error. Zero means no
  // limit.
  std::uint64_t max_body_bytes = kDefaultMaxBodyBytes;
  // The Accept-Encoding of every request (see is_supported_accept_encoding);
  // nothing sends none. Bodies in a coding the HTTP library decodes are
  // decoded either way, and the body limit holds for the decoded bytes.
  std::optional<std::string> accept_encoding;
  // Debug writes one line to standard error for each failed request, Trace
  // libcurl's records of every exchange as well; the lower levels nothing.
  LogLevel log_level = LogLevel::Info;
  // Where the trust anchors (SSL_CERT_FILE, SSL_CERT_DIR) and, without
  // `proxy`, the proxy variables are read; when absent, the process's own
  // environment at the time of the build.
  std::optional<Environment> environment;

  // Checks the settings in the order base URI, headers, Accept-Encoding,
  // proxy, without setting up the HTTP client: a caller that reads further
  // settings of its own can report its errors after these and build once.
  static Result<void, WebClientError> check(const WebClientConfig& config);

  // Checks the settings as `check` does, and sets up the one HTTP client that
  // all copies of the result share. Reads the trust anchor and proxy
  // variables of the environment now, once.
  static Result<WebClient, WebClientError> build(WebClientConfig config);
};

}  // namespace valmora::web_client
