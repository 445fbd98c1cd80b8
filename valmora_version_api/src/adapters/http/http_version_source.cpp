#include "valmora/version_api/adapters/http/http_version_source.hpp"

#include <utility>

#include "valmora/version_api/adapters/http/version_response.hpp"
#include "valmora/version_api/ports/version_source.hpp"

namespace valmora::version_api {

static_assert(VersionSource<HttpVersionSource>);

HttpVersionSource::HttpVersionSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

Result<Version, VersionError> HttpVersionSource::get_version() const {
  Result<url::Url, web_client::WebClientError> url = web_client_.resolve_url(path_);
  if (!url) return fail(VersionError::source_unavailable(url.error().message()));

  Result<web_client::HttpResponse, web_client::HttpError> answered = web_client_.get(url.value());
  if (!answered) return fail(VersionError::source_unavailable(answered.error().message()));
  const web_client::HttpResponse& response = answered.value();

  // The status decides before the body: a 404 is "not found" even when its
  // body did not arrive whole.
  if (response.status == 404) return fail(VersionError::not_found());
  if (response.is_client_error() || response.is_server_error()) {
    return fail(VersionError::source_unavailable(response.status_error_message()));
  }
  if (response.body_failed)
    return fail(VersionError::invalid_response(response.body_error_message()));
  Result<VersionResponse, json::JsonError> decoded = decode_version_response(response.body);
  if (!decoded) return fail(VersionError::invalid_response(response.decode_error_message()));
  return to_version(std::move(decoded).value());
}

}  // namespace valmora::version_api
