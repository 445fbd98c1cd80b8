/*
 * Fetches a page of current-day prices over HTTP, either as JSON text written while the body
 * arrives or as decoded records. Both ways refuse an empty branch list first, then hand the
 * client, the path and the query's parameters to a web client helper. The text way returns the
 * Fetch for the caller to wait on, the decoded one waits itself and so blocks.
 */
#include "valmora/product_api/adapters/out/http/product_price.hpp"

#include <memory>
#include <utility>

#include "valmora/product_api/ports/product_price_source.hpp"
#include "valmora/web_client/fetch_decoded.hpp"

namespace valmora::product_api {

static_assert(ProductPriceSource<HttpProductPriceSource>);

namespace {

// Without branches the remote API has nothing to answer; say so before the
// path is even looked at.
ProductPriceError no_branches() {
  return ProductPriceError::invalid_query("branch_ids cannot be empty");
}

}  // namespace

HttpProductPriceSource::HttpProductPriceSource(web_client::WebClient web_client, std::string path)
    : web_client_(std::move(web_client)), path_(std::move(path)) {}

web_client::Fetch<Result<CurrentDayProductPricesPageText, ProductPriceError>>
HttpProductPriceSource::fetch_current_day_product_prices_text(
    const ProductPricesCurrentDayQuery& query) const {
  if (query.branch_ids.empty()) {
    return web_client::Fetch<Result<CurrentDayProductPricesPageText, ProductPriceError>>::ready(
        fail(no_branches()));
  }
  // The item_fields selection goes to the reader, which applies it while it writes the text of the
  // items.
  return web_client::fetch_read_as_it_arrives<ProductPriceError>(
      web_client_, path_, query.to_query_params(),
      std::make_shared<CurrentDayProductPricesPageTextReader>(query.item_fields));
}

Result<CurrentDayProductPricesPage, ProductPriceError>
HttpProductPriceSource::get_current_day_product_prices(
    const ProductPricesCurrentDayQuery& query) const {
  if (query.branch_ids.empty()) return fail(no_branches());
  return web_client::fetch_decoded<ProductPriceError>(
             web_client_, path_, &decode_current_day_product_prices_page, query.to_query_params())
      .wait();
}

}  // namespace valmora::product_api
