#include "valmora/vendor_api/adapters/http/http_vendor_source.hpp"

#include <utility>

#include "valmora/vendor_api/adapters/http/get_vendor_response.hpp"
#include "valmora/vendor_api/ports/vendor_source.hpp"
#include "valmora/web_client/get_json.hpp"

namespace valmora::vendor_api {

static_assert(VendorSource<HttpVendorSource>);

HttpVendorSource::HttpVendorSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

web_client::Fetch<Result<std::vector<Vendor>, VendorError>> HttpVendorSource::fetch_vendor() const {
  using Outcome = Result<std::vector<Vendor>, VendorError>;
  Result<url::Url, web_client::WebClientError> url = web_client_.resolve_url(path_);
  if (!url) {
    return web_client::Fetch<Outcome>::ready(
        fail(VendorError::source_unavailable(url.error().message())));
  }
  return web_client::fetch_json(web_client_, std::move(url).value(), decode_get_vendor_responses)
      .then([](auto decoded) -> Outcome {
        if (!decoded) {
          return fail(web_client::to_source_error<VendorError>(std::move(decoded).error()));
        }
        return to_vendors(std::move(decoded).value());
      });
}

Result<std::vector<Vendor>, VendorError> HttpVendorSource::get_vendor() const {
  return fetch_vendor().wait();
}

}  // namespace valmora::vendor_api
