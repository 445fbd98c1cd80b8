#include "valmora/web_client/get_json.hpp"

namespace valmora::web_client {

Result<HttpResponse, SourceFailure> get_answered(const WebClient& client, const url::Url& url) {
  Result<HttpResponse, HttpError> answered = client.get(url);
  if (!answered) {
    return fail(SourceFailure{SourceFailure::Kind::SourceUnavailable, answered.error().message()});
  }
  const HttpResponse& response = answered.value();
  if (response.status == 404) return fail(SourceFailure{SourceFailure::Kind::NotFound, {}});
  if (response.is_client_error() || response.is_server_error()) {
    return fail(
        SourceFailure{SourceFailure::Kind::SourceUnavailable, response.status_error_message()});
  }
  if (response.body_failed) {
    return fail(SourceFailure{SourceFailure::Kind::InvalidResponse, response.body_error_message()});
  }
  return std::move(answered).value();
}

}  // namespace valmora::web_client
