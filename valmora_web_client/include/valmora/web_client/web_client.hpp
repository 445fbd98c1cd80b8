#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/url/url.hpp"
#include "valmora/web_client/http_error.hpp"
#include "valmora/web_client/http_response.hpp"
#include "valmora/web_client/web_client_error.hpp"

namespace valmora::web_client {

struct WebClientConfig;
struct WebClientInspection;
class HttpSession;

// The built web client: the base URL and a shared handle to one HTTP client.
// Copies are cheap and share the client, its connections, TLS sessions and
// trust store. Immutable after `WebClientConfig::build`; exchanges through
// copies on several threads are serialised.
class WebClient {
 public:
  const url::Url& base_url() const noexcept { return base_url_; }

  // Resolves an endpoint path against the base URL the way a browser resolves
  // a link; InvalidPath when that fails. No side effects.
  Result<url::Url, WebClientError> resolve_url(std::string_view path) const;

  // One GET of `url` with the default headers only, following redirects.
  // A response whose body failed is still a response (see `body_failed`).
  Result<HttpResponse, HttpError> get(const url::Url& url) const;

 private:
  friend struct WebClientConfig;
  friend struct WebClientInspection;  // for tests
  WebClient(url::Url base_url, std::shared_ptr<HttpSession> session)
      : base_url_(std::move(base_url)), session_(std::move(session)) {}

  url::Url base_url_;
  std::shared_ptr<HttpSession> session_;
};

}  // namespace valmora::web_client
