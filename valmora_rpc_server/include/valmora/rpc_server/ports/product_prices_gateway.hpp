#pragma once

#include <concepts>
#include <string>

#include "valmora/base/result.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"
#include "valmora/web_client/fetch.hpp"

namespace valmora::rpc_server::ports {

// What "product-prices.current-day.get" needs: one page of today's prices
// for a query, held as its answer text (the bytes that writing the page
// gives, read while the body arrives, so that a page is never held as
// records), or the message of why it could not be had; now, or after a GET
// (see web_client::Fetch).
using ProductPricesFetch =
    web_client::Fetch<Result<product_api::CurrentDayProductPricesPageText, std::string>>;

template <class Gateway>
concept ProductPricesGateway = requires(const Gateway& gateway,
                                        const product_api::ProductPricesCurrentDayQuery& query) {
  { gateway.fetch_current_day_product_prices(query) } -> std::same_as<ProductPricesFetch>;
};

}  // namespace valmora::rpc_server::ports
