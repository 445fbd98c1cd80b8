/*
 * Gets the remote version over HTTP: fetch_version gives the stored client, the path and the
 * version decoder to fetch_decoded, and get_version blocks on that same fetch until the outcome is
 * there.
 */
#include "valmora/version_api/adapters/http/http_version_source.hpp"

#include <utility>

#include "valmora/version_api/adapters/http/version_response.hpp"
#include "valmora/version_api/ports/version_source.hpp"
#include "valmora/web_client/fetch_decoded.hpp"

namespace valmora::version_api {

// The concept wants the exact result type from a const source, so a drifting signature fails here.
static_assert(VersionSource<HttpVersionSource>);

HttpVersionSource::HttpVersionSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

web_client::Fetch<Result<Version, VersionError>> HttpVersionSource::fetch_version() const {
  return web_client::fetch_decoded<VersionError>(web_client_, path_, decode_version_response);
}

Result<Version, VersionError> HttpVersionSource::get_version() const {
  return fetch_version().wait();
}

}  // namespace valmora::version_api
