#include "valmora/product_api/adapters/out/http/product_price.hpp"

#include <memory>
#include <utility>

#include "valmora/product_api/ports/product_price_source.hpp"
#include "valmora/web_client/fetch_decoded.hpp"

namespace valmora::product_api {

static_assert(ProductPriceSource<HttpProductPriceSource>);

HttpProductPriceSource::HttpProductPriceSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

template <class Reader>
auto HttpProductPriceSource::fetch_read_by(const ProductPricesCurrentDayQuery& query,
                                           std::shared_ptr<Reader> reader) const {
  using Value = typename decltype(std::declval<Reader&>().finish())::value_type;
  // Without branches the remote API has nothing to answer; say so before
  // the path is even looked at.
  if (query.branch_ids.empty()) {
    return web_client::Fetch<Result<Value, ProductPriceError>>::ready(
        fail(ProductPriceError::invalid_query("branch_ids cannot be empty")));
  }
  return web_client::fetch_read_as_it_arrives<ProductPriceError, Reader>(
      web_client_, path_, query.to_query_params(), std::move(reader));
}

web_client::Fetch<Result<CurrentDayProductPricesPage, ProductPriceError>>
HttpProductPriceSource::fetch_current_day_product_prices(
    const ProductPricesCurrentDayQuery& query) const {
  return fetch_read_by(query, std::make_shared<CurrentDayProductPricesPageReader>());
}

web_client::Fetch<Result<CurrentDayProductPricesPageText, ProductPriceError>>
HttpProductPriceSource::fetch_current_day_product_prices_text(
    const ProductPricesCurrentDayQuery& query) const {
  return fetch_read_by(query,
                       std::make_shared<CurrentDayProductPricesPageTextReader>(query.item_fields));
}

Result<CurrentDayProductPricesPage, ProductPriceError>
HttpProductPriceSource::get_current_day_product_prices(
    const ProductPricesCurrentDayQuery& query) const {
  return fetch_current_day_product_prices(query).wait();
}

}  // namespace valmora::product_api
