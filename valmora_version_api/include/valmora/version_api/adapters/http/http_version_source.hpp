#pragma once

#include <string>

#include "valmora/base/result.hpp"
#include "valmora/version_api/domain/version.hpp"
#include "valmora/version_api/domain/version_error.hpp"
#include "valmora/web_client/fetch.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::version_api {

// Fetches the remote API's version: one GET of the endpoint path, resolved
// against the web client's base URL.
class HttpVersionSource {
 public:
  // Stores both; the path is first resolved (and may first fail) on a call.
  HttpVersionSource(web_client::WebClient web_client, std::string path);

  // The version after one GET; a path that does not resolve fails at once.
  web_client::Fetch<Result<Version, VersionError>> fetch_version() const;
  // fetch_version(), waited for.
  Result<Version, VersionError> get_version() const;

 private:
  web_client::WebClient web_client_;
  std::string path_;
};

}  // namespace valmora::version_api
