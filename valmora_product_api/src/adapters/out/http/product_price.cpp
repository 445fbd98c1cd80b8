#include "valmora/product_api/adapters/out/http/product_price.hpp"

#include <utility>

#include "valmora/product_api/ports/product_price_source.hpp"
#include "valmora/web_client/get_json.hpp"

namespace valmora::product_api {

static_assert(ProductPriceSource<HttpProductPriceSource>);

HttpProductPriceSource::HttpProductPriceSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

web_client::Fetch<Result<CurrentDayProductPricesPage, ProductPriceError>>
HttpProductPriceSource::fetch_current_day_product_prices(
    const ProductPricesCurrentDayQuery& query) const {
  using Outcome = Result<CurrentDayProductPricesPage, ProductPriceError>;
  // Without branches the remote API has nothing to answer; say so before
  // the path is even looked at.
  if (query.branch_ids.empty()) {
    return web_client::Fetch<Outcome>::ready(
        fail(ProductPriceError::invalid_query("branch_ids cannot be empty")));
  }

  Result<url::Url, web_client::WebClientError> resolved = web_client_.resolve_url(path_);
  if (!resolved) {
    return web_client::Fetch<Outcome>::ready(
        fail(ProductPriceError::source_unavailable(resolved.error().message())));
  }
  url::Url url = std::move(resolved).value();
  url.append_query_pairs(query.to_query_params());

  return web_client::fetch_json(web_client_, std::move(url), decode_current_day_product_prices_page)
      .then([](auto page) -> Outcome {
        if (!page) {
          return fail(web_client::to_source_error<ProductPriceError>(std::move(page).error()));
        }
        return std::move(page).value();
      });
}

Result<CurrentDayProductPricesPage, ProductPriceError>
HttpProductPriceSource::get_current_day_product_prices(ProductPricesCurrentDayQuery query) const {
  return fetch_current_day_product_prices(query).wait();
}

}  // namespace valmora::product_api
