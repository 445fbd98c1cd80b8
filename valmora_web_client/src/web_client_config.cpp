#include "valmora/web_client/web_client_config.hpp"

#include <utility>

#include "environment_proxies.hpp"
#include "header_rules.hpp"
#include "http_session.hpp"
#include "proxy_url.hpp"
#include "valmora/web_client/content_codings.hpp"

namespace valmora::web_client {

Result<void, WebClientError> WebClientConfig::check(const WebClientConfig& config) {
  if (!url::Url::parse(config.base_uri)) {
    return fail(WebClientError{WebClientError::Kind::InvalidBaseUri, config.base_uri});
  }
  for (const auto& [name, value] : config.default_headers) {
    if (!is_valid_header_name(name)) {
      return fail(WebClientError{WebClientError::Kind::InvalidHeaderName, name});
    }
    if (!is_valid_header_value(value)) {
      return fail(WebClientError{WebClientError::Kind::InvalidHeaderValue, value});
    }
  }
  if (config.accept_encoding && !is_supported_accept_encoding(*config.accept_encoding)) {
    return fail(WebClientError{WebClientError::Kind::InvalidHeaderValue, *config.accept_encoding});
  }
  if (config.proxy && !parse_proxy(*config.proxy)) {
    return fail(WebClientError{WebClientError::Kind::InvalidProxy, *config.proxy});
  }
  return {};
}

Result<WebClient, WebClientError> WebClientConfig::build(WebClientConfig config) {
  VALMORA_TRY(check(config));
  // Checked above: the base URI and the proxy parse.
  url::Url base_url = *url::Url::parse(config.base_uri);

  HttpSessionSettings settings;
  for (auto& [name, value] : config.default_headers) {
    settings.headers.emplace_back(name, std::move(value));
  }
  settings.accept_encoding = std::move(config.accept_encoding);

  settings.timeout = config.timeout;
  settings.connect_timeout = config.connect_timeout;
  settings.max_body_bytes = config.max_body_bytes;

  const Environment environment =
      config.environment ? std::move(*config.environment) : Environment::of_process();
  if (config.proxy) {
    settings.proxy = parse_proxy(*config.proxy);
  } else {
    // A configured proxy switches the discovery off; without one, the
    // conventional variables are read now, once.
    settings.environment_proxies = EnvironmentProxies::from(environment);
  }

  settings.verbose = config.log_level > LogLevel::Info;
  settings.trace = config.log_level == LogLevel::Trace;
  settings.trust_anchors = TrustAnchors{std::string(environment.find("SSL_CERT_FILE").value_or("")),
                                        std::string(environment.find("SSL_CERT_DIR").value_or(""))};

  std::shared_ptr<HttpSession> session = HttpSession::create(std::move(settings));
  if (!session) return fail(WebClientError{WebClientError::Kind::ClientBuild, "builder error"});
  return WebClient(std::move(base_url), std::move(session));
}

}  // namespace valmora::web_client
