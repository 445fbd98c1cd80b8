/*
 * Gets the vendor list over HTTP: fetch_vendor gives the stored client, the path and the body
 * decoder to fetch_decoded, and get_vendor is the same request waited for.
 */
#include "valmora/vendor_api/adapters/http/http_vendor_source.hpp"

#include <utility>

#include "valmora/vendor_api/adapters/http/get_vendor_response.hpp"
#include "valmora/vendor_api/ports/vendor_source.hpp"
#include "valmora/web_client/fetch_decoded.hpp"

namespace valmora::vendor_api {

// Stops the build here, not in some use case, if get_vendor changes its result type or loses its
// const.
static_assert(VendorSource<HttpVendorSource>);

HttpVendorSource::HttpVendorSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

web_client::Fetch<Result<std::vector<Vendor>, VendorError>> HttpVendorSource::fetch_vendor() const {
  return web_client::fetch_decoded<VendorError>(web_client_, path_, decode_get_vendor_responses);
}

Result<std::vector<Vendor>, VendorError> HttpVendorSource::get_vendor() const {
  return fetch_vendor().wait();
}

}  // namespace valmora::vendor_api
