#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/product_api/domain/product_price_error.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"

namespace valmora::rpc_server::adapters {

// What the prices gateway runs: GetCurrentDayProductPricesUseCase over any
// source.
template <class UseCase>
concept CurrentDayProductPricesUseCase = requires(const UseCase& use_case,
                                                  product_api::ProductPricesCurrentDayQuery query) {
  {
    use_case.execute(std::move(query))
    } -> std::same_as<
        Result<product_api::CurrentDayProductPricesPage, product_api::ProductPriceError>>;
};

// Answers "product-prices.current-day.get" from the product prices API
// client: the page as the client returned it, or the message of the client's
// error.
template <CurrentDayProductPricesUseCase UseCase>
class ProductPricesApiGateway {
 public:
  explicit ProductPricesApiGateway(UseCase use_case) : use_case_(std::move(use_case)) {}

  Result<product_api::CurrentDayProductPricesPage, std::string> get_current_day_product_prices(
      product_api::ProductPricesCurrentDayQuery query) const {
    auto page = use_case_.execute(std::move(query));
    if (!page) return fail(page.error().message());
    return std::move(page).value();
  }

 private:
  UseCase use_case_;
};

}  // namespace valmora::rpc_server::adapters
