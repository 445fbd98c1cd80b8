#include "valmora/web_client/web_client.hpp"

#include "http_session.hpp"

namespace valmora::web_client {

Result<url::Url, WebClientError> WebClient::resolve_url(std::string_view path) const {
  std::optional<url::Url> resolved = url::Url::parse(path, &base_url_);
  if (!resolved) return fail(WebClientError{WebClientError::Kind::InvalidPath, std::string(path)});
  return std::move(*resolved);
}

GetOutcome WebClient::get(const url::Url& url, BodyPieces body_pieces) const {
  return session_->get(url, std::move(body_pieces));
}

void WebClient::start_get(url::Url url, GetDone done, BodyPieces body_pieces) const {
  session_->start_get(std::move(url), std::move(done), std::move(body_pieces));
}

void WebClient::drive(int wake_fd) const { session_->drive(wake_fd); }

}  // namespace valmora::web_client
