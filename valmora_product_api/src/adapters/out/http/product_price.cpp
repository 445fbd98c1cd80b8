#include "valmora/product_api/adapters/out/http/product_price.hpp"

#include <utility>

#include "valmora/product_api/ports/product_price_source.hpp"

namespace valmora::product_api {

static_assert(ProductPriceSource<HttpProductPriceSource>);

HttpProductPriceSource::HttpProductPriceSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

Result<CurrentDayProductPricesPage, ProductPriceError>
HttpProductPriceSource::get_current_day_product_prices(ProductPricesCurrentDayQuery query) const {
  // Without branches the remote API has nothing to answer; say so before
  // the path is even looked at.
  if (query.branch_ids.empty()) {
    return fail(ProductPriceError::invalid_query("branch_ids cannot be empty"));
  }

  Result<url::Url, web_client::WebClientError> resolved = web_client_.resolve_url(path_);
  if (!resolved) return fail(ProductPriceError::source_unavailable(resolved.error().message()));
  url::Url url = std::move(resolved).value();
  url.append_query_pairs(query.to_query_params());

  Result<web_client::HttpResponse, web_client::HttpError> answered = web_client_.get(url);
  if (!answered) return fail(ProductPriceError::source_unavailable(answered.error().message()));
  const web_client::HttpResponse& response = answered.value();

  // The status decides before the body: a 404 is "not found" even when its
  // body did not arrive whole.
  if (response.status == 404) return fail(ProductPriceError::not_found());
  if (response.is_client_error() || response.is_server_error()) {
    return fail(ProductPriceError::source_unavailable(response.status_error_message()));
  }
  if (response.body_failed) {
    return fail(ProductPriceError::invalid_response(response.body_error_message()));
  }
  Result<CurrentDayProductPricesPage, json::JsonError> page =
      decode_current_day_product_prices_page(response.body);
  if (!page) return fail(ProductPriceError::invalid_response(response.decode_error_message()));
  return std::move(page).value();
}

}  // namespace valmora::product_api
