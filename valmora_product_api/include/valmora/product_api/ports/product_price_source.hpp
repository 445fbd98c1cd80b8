#pragma once

#include <concepts>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/product_api/domain/product_price_error.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"

namespace valmora::product_api {

// Where pages of current-day prices come from: a read-only operation that
// consumes the query and gives one page or the reason why not. The call may
// wait for the network.
template <class Source>
concept ProductPriceSource = requires(const Source& source, ProductPricesCurrentDayQuery query) {
  {
    source.get_current_day_product_prices(std::move(query))
    } -> std::same_as<Result<CurrentDayProductPricesPage, ProductPriceError>>;
};

}  // namespace valmora::product_api
