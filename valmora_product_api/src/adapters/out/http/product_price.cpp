#include "valmora/product_api/adapters/out/http/product_price.hpp"

#include <utility>

#include "valmora/product_api/ports/product_price_source.hpp"
#include "valmora/web_client/fetch_decoded.hpp"

namespace valmora::product_api {

static_assert(ProductPriceSource<HttpProductPriceSource>);

HttpProductPriceSource::HttpProductPriceSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

web_client::Fetch<Result<CurrentDayProductPricesPage, ProductPriceError>>
HttpProductPriceSource::fetch_current_day_product_prices(
    const ProductPricesCurrentDayQuery& query) const {
  // Without branches the remote API has nothing to answer; say so before
  // the path is even looked at.
  if (query.branch_ids.empty()) {
    return web_client::Fetch<Result<CurrentDayProductPricesPage, ProductPriceError>>::ready(
        fail(ProductPriceError::invalid_query("branch_ids cannot be empty")));
  }
  return web_client::fetch_read_as_it_arrives<ProductPriceError, CurrentDayProductPricesPageReader>(
      web_client_, path_, query.to_query_params());
}

Result<CurrentDayProductPricesPage, ProductPriceError>
HttpProductPriceSource::get_current_day_product_prices(
    const ProductPricesCurrentDayQuery& query) const {
  return fetch_current_day_product_prices(query).wait();
}

}  // namespace valmora::product_api
