/*
 * Forwards a web client's requests to the HTTP session it holds, and adds what depends on the
 * client's own base URL: resolving paths and describing the settings in force. Requests take a
 * complete URL, so a path goes through resolve_url first. The methods are const because they
 * change the session behind the pointer, not the client itself.
 */
#include "valmora/web_client/web_client.hpp"

#include "http_session.hpp"
#include "secret_redaction.hpp"

namespace valmora::web_client {

Result<url::Url, WebClientError> WebClient::resolve_url(std::string_view path) const {
  std::optional<url::Url> resolved = url::Url::parse(path, &base_url_);
  // The error carries the path as it was given, not the base URL.
  if (!resolved) return fail(WebClientError{WebClientError::Kind::InvalidPath, std::string(path)});
  return std::move(*resolved);
}

GetOutcome WebClient::get(const url::Url& url, BodyPieces body_pieces) const {
  return session_->get(url, std::move(body_pieces));
}

GetId WebClient::start_get(url::Url url, GetDone done, BodyPieces body_pieces) const {
  return session_->start_get(std::move(url), std::move(done), std::move(body_pieces));
}

void WebClient::cancel_get(GetId get) const { session_->cancel_get(get); }

std::optional<GetProgress> WebClient::get_progress(GetId get) const {
  return session_->get_progress(get);
}

void WebClient::drive(int wake_fd, std::chrono::milliseconds longest_wait) const {
  session_->drive(wake_fd, longest_wait);
}

WebClientSettingsReport WebClient::settings_report() const {
  const HttpSessionSettings& settings = session_->settings();
  WebClientSettingsReport report;
  report.base_url = base_url_.redacted();
  report.trust_file = settings.trust_anchors.file;
  report.trust_directory = settings.trust_anchors.directory;
  // A configured proxy wins over the environment, so the proxy variables are not consulted and the
  // variable's name and problem stay unset.
  if (settings.proxy) {
    report.proxy_source = WebClientSettingsReport::ProxySource::Configured;
    report.proxy = redact_password(*settings.proxy);
    return report;
  }
  // The variable is picked for the base URL, so the report describes requests to that URL and not
  // necessarily those to others.
  const ProxyVariable& variable = settings.environment_proxies.variable_for(base_url_);
  if (!variable.is_set()) return report;
  report.proxy_source = settings.environment_proxies.bypasses(base_url_)
                            ? WebClientSettingsReport::ProxySource::Bypassed
                            : WebClientSettingsReport::ProxySource::Variable;
  report.proxy_variable = variable.name;
  report.proxy = variable.value;
  // The problem is noted even when the base URL bypasses the proxy.
  if (!variable.is_usable()) report.proxy_problem = unusable_proxy_cause(variable);
  return report;
}

// Acts on the session, so it affects every client copy that shares it.
void WebClient::inspect_exchanges(ExchangeObserver observer) const {
  session_->inspect_exchanges(std::move(observer));
}

}  // namespace valmora::web_client
