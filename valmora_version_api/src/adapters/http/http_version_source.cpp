#include "valmora/version_api/adapters/http/http_version_source.hpp"

#include <utility>

#include "valmora/version_api/adapters/http/version_response.hpp"
#include "valmora/version_api/ports/version_source.hpp"
#include "valmora/web_client/get_json.hpp"

namespace valmora::version_api {

static_assert(VersionSource<HttpVersionSource>);

HttpVersionSource::HttpVersionSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

web_client::Fetch<Result<Version, VersionError>> HttpVersionSource::fetch_version() const {
  using Outcome = Result<Version, VersionError>;
  Result<url::Url, web_client::WebClientError> url = web_client_.resolve_url(path_);
  if (!url) {
    return web_client::Fetch<Outcome>::ready(
        fail(VersionError::source_unavailable(url.error().message())));
  }
  return web_client::fetch_json(web_client_, std::move(url).value(), decode_version_response)
      .then([](auto decoded) -> Outcome {
        if (!decoded) {
          return fail(web_client::to_source_error<VersionError>(std::move(decoded).error()));
        }
        return to_version(std::move(decoded).value());
      });
}

Result<Version, VersionError> HttpVersionSource::get_version() const {
  return fetch_version().wait();
}

}  // namespace valmora::version_api
