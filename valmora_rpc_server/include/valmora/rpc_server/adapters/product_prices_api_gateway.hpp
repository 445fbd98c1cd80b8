#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/product_api/domain/product_price_error.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"
#include "valmora/rpc_server/application/failure_words.hpp"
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
// client: the page as the client returned it, or the client's error in the
// words of the front (by default its message).
template <CurrentDayProductPricesUseCase UseCase>
class ProductPricesApiGateway {
 public:
  explicit ProductPricesApiGateway(
      UseCase use_case, application::SourceWords words = &application::json_rpc_source_message)
      : use_case_(std::move(use_case)), words_(std::move(words)) {}

  web_client::Fetch<Result<product_api::CurrentDayProductPricesPage, std::string>>
  fetch_current_day_product_prices(const product_api::ProductPricesCurrentDayQuery& query) const {
    return use_case_.fetch(query).then(worded<product_api::CurrentDayProductPricesPage>());
  }

  // The page as its text, when the use case can read it so.
  web_client::Fetch<Result<product_api::CurrentDayProductPricesPageText, std::string>>
  fetch_current_day_product_prices_text(const product_api::ProductPricesCurrentDayQuery& query)
      const requires requires(const UseCase& use_case) {
    use_case.fetch_text(query);
  }
  {
    return use_case_.fetch_text(query).then(worded<product_api::CurrentDayProductPricesPageText>());
  }

 private:
  // What turns the client's outcome into the gateway's: the value as it
  // came, or the client's error in the front's words.
  template <class Value>
  auto worded() const {
    return
        [words = words_](
            Result<Value, product_api::ProductPriceError> outcome) -> Result<Value, std::string> {
          if (!outcome) return fail(words(application::source_failure(std::move(outcome).error())));
          return std::move(outcome).value();
        };
  }

  UseCase use_case_;
  application::SourceWords words_;
};

}  // namespace valmora::rpc_server::adapters
