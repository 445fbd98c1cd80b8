#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"

namespace valmora::rpc_server::ports {

// What "product-prices.current-day.get" needs: one page of today's prices for
// a query (moved in), or the message of why it could not be had. The call may
// wait for the network.
template <class Gateway>
concept ProductPricesGateway = requires(const Gateway& gateway,
                                        product_api::ProductPricesCurrentDayQuery query) {
  {
    gateway.get_current_day_product_prices(std::move(query))
    } -> std::same_as<Result<product_api::CurrentDayProductPricesPage, std::string>>;
};

}  // namespace valmora::rpc_server::ports
