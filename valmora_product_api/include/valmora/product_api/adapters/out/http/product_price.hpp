#pragma once

#include <string>

#include "valmora/base/result.hpp"
#include "valmora/product_api/domain/product_price_error.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"
#include "valmora/web_client/fetch.hpp"
#include "valmora/web_client/web_client.hpp"

namespace valmora::product_api {

// Fetches pages of current-day prices from the remote API: one GET of the
// endpoint path, resolved against the web client's base URL, with the query
// as form-urlencoded parameters.
class HttpProductPriceSource {
 public:
  // Stores both; the path is first resolved (and may first fail) on a call.
  HttpProductPriceSource(web_client::WebClient web_client, std::string path);

  // The page after one GET, read straight into its text, item by item as
  // the body arrives (see CurrentDayProductPricesPageTextReader), each item
  // trimmed to the query's item_fields when it names some. Refuses a query
  // without branches before anything is sent; every other failure (path,
  // exchange, status, body) is described with the URL.
  web_client::Fetch<Result<CurrentDayProductPricesPageText, ProductPriceError>>
  fetch_current_day_product_prices_text(const ProductPricesCurrentDayQuery& query) const;
  // The page's records after the same GET and the same failures, its whole
  // body decoded at its end.
  Result<CurrentDayProductPricesPage, ProductPriceError> get_current_day_product_prices(
      const ProductPricesCurrentDayQuery& query) const;

 private:
  web_client::WebClient web_client_;
  std::string path_;
};

}  // namespace valmora::product_api
