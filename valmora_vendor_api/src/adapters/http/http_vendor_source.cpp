#include "valmora/vendor_api/adapters/http/http_vendor_source.hpp"

#include <utility>

#include "valmora/vendor_api/adapters/http/get_vendor_response.hpp"
#include "valmora/vendor_api/ports/vendor_source.hpp"

namespace valmora::vendor_api {

static_assert(VendorSource<HttpVendorSource>);

HttpVendorSource::HttpVendorSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

Result<std::vector<Vendor>, VendorError> HttpVendorSource::get_vendor() const {
  Result<url::Url, web_client::WebClientError> url = web_client_.resolve_url(path_);
  if (!url) return fail(VendorError::source_unavailable(url.error().message()));

  Result<web_client::HttpResponse, web_client::HttpError> answered = web_client_.get(url.value());
  if (!answered) return fail(VendorError::source_unavailable(answered.error().message()));
  const web_client::HttpResponse& response = answered.value();

  // The status decides before the body: a 404 is "not found" even when its
  // body did not arrive whole.
  if (response.status == 404) return fail(VendorError::not_found());
  if (response.is_client_error() || response.is_server_error()) {
    return fail(VendorError::source_unavailable(response.status_error_message()));
  }
  if (response.body_failed)
    return fail(VendorError::invalid_response(response.body_error_message()));
  Result<std::vector<GetVendorResponse>, json::JsonError> decoded =
      decode_get_vendor_responses(response.body);
  if (!decoded) return fail(VendorError::invalid_response(response.decode_error_message()));
  return to_vendors(std::move(decoded).value());
}

}  // namespace valmora::vendor_api
