#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/product_api/domain/product_price_error.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"
#include "valmora/web_client/fetch.hpp"

namespace valmora::rpc_server::adapters {

// What the prices gateway runs: GetCurrentDayProductPricesUseCase over a
// source that can answer later.
template <class UseCase>
concept CurrentDayProductPricesUseCase =
    requires(const UseCase& use_case, const product_api::ProductPricesCurrentDayQuery& query) {
  {
    use_case.fetch(query)
    } -> std::same_as<web_client::Fetch<
        Result<product_api::CurrentDayProductPricesPage, product_api::ProductPriceError>>>;
};

// Answers "product-prices.current-day.get" from the product prices API
// client: the page as the client returned it, or the message of the client's
// error.
template <CurrentDayProductPricesUseCase UseCase>
class ProductPricesApiGateway {
 public:
  explicit ProductPricesApiGateway(UseCase use_case) : use_case_(std::move(use_case)) {}

  web_client::Fetch<Result<product_api::CurrentDayProductPricesPage, std::string>>
  fetch_current_day_product_prices(const product_api::ProductPricesCurrentDayQuery& query) const {
    return use_case_.fetch(query).then(&with_message<product_api::CurrentDayProductPricesPage>);
  }

  // The page as its text, when the use case can read it so.
  web_client::Fetch<Result<product_api::CurrentDayProductPricesPageText, std::string>>
  fetch_current_day_product_prices_text(const product_api::ProductPricesCurrentDayQuery& query)
      const requires requires(const UseCase& use_case) {
    use_case.fetch_text(query);
  }
  {
    return use_case_.fetch_text(query).then(
        &with_message<product_api::CurrentDayProductPricesPageText>);
  }

 private:
  // The value as it came, or the message of the client's error.
  template <class Value>
  static Result<Value, std::string> with_message(
      Result<Value, product_api::ProductPriceError> outcome) {
    if (!outcome) return fail(outcome.error().message());
    return std::move(outcome).value();
  }

  UseCase use_case_;
};

}  // namespace valmora::rpc_server::adapters
