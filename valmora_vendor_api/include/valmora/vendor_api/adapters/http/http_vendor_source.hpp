#pragma once

#include <string>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"
#include "valmora/vendor_api/domain/vendor_error.hpp"
#include "valmora/web_client/fetch.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::vendor_api {

// Fetches the vendor-branch list from the remote API: one GET of the
// endpoint path, resolved against the web client's base URL.
class HttpVendorSource {
 public:
  // Stores both; the path is first resolved (and may first fail) on a call.
  HttpVendorSource(web_client::WebClient web_client, std::string path);

  // The whole list or nothing: one bad element fails the call.
  // The branches after one GET; a path that does not resolve fails at once.
  web_client::Fetch<Result<std::vector<Vendor>, VendorError>> fetch_vendor() const;
  // fetch_vendor(), waited for.
  Result<std::vector<Vendor>, VendorError> get_vendor() const;

 private:
  web_client::WebClient web_client_;
  std::string path_;
};

}  // namespace valmora::vendor_api
