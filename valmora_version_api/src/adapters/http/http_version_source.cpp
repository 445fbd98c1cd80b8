#include "valmora/version_api/adapters/http/http_version_source.hpp"

#include <utility>

#include "valmora/version_api/adapters/http/version_response.hpp"
#include "valmora/version_api/ports/version_source.hpp"
#include "valmora/web_client/get_json.hpp"

namespace valmora::version_api {

static_assert(VersionSource<HttpVersionSource>);

HttpVersionSource::HttpVersionSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

Result<Version, VersionError> HttpVersionSource::get_version() const {
  Result<url::Url, web_client::WebClientError> url = web_client_.resolve_url(path_);
  if (!url) return fail(VersionError::source_unavailable(url.error().message()));
  auto decoded = web_client::get_json(web_client_, url.value(), decode_version_response);
  if (!decoded) return fail(web_client::to_source_error<VersionError>(std::move(decoded).error()));
  return to_version(std::move(decoded).value());
}

}  // namespace valmora::version_api
