#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/product_api/domain/product_price_error.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"
#include "valmora/product_api/domain/product_prices_page_text.hpp"
#include "valmora/rpc_server/application/failure_words.hpp"
#include "valmora/rpc_server/ports/product_prices_gateway.hpp"
#include "valmora/web_client/fetch.hpp"

namespace valmora::rpc_server::adapters {

// What the prices gateway runs: GetCurrentDayProductPricesUseCase over a
// source that can read the page into its text while the body arrives.
template <class UseCase>
concept CurrentDayProductPricesUseCase =
    requires(const UseCase& use_case, const product_api::ProductPricesCurrentDayQuery& query) {
  {
    use_case.fetch_text(query)
    } -> std::same_as<web_client::Fetch<
        Result<product_api::CurrentDayProductPricesPageText, product_api::ProductPriceError>>>;
};

// Answers "product-prices.current-day.get" from the product prices API
// client: the page as its answer text (the bytes that writing the client's
// page gives), or the client's error in the words of the front (by default
// its message).
template <CurrentDayProductPricesUseCase UseCase>
class ProductPricesApiGateway {
 public:
  explicit ProductPricesApiGateway(
      UseCase use_case, application::SourceWords words = &application::json_rpc_source_message)
      : use_case_(std::move(use_case)), words_(std::move(words)) {}

  ports::ProductPricesFetch fetch_current_day_product_prices(
      const product_api::ProductPricesCurrentDayQuery& query) const {
    return use_case_.fetch_text(query).then(
        [words = words_](
            Result<product_api::CurrentDayProductPricesPageText, product_api::ProductPriceError>
                page) -> Result<product_api::CurrentDayProductPricesPageText, std::string> {
          if (!page) return fail(words(application::source_failure(std::move(page).error())));
          return std::move(page).value();
        });
  }

  // fetch_current_day_product_prices(), waited for.
  Result<product_api::CurrentDayProductPricesPageText, std::string> get_current_day_product_prices(
      const product_api::ProductPricesCurrentDayQuery& query) const {
    return fetch_current_day_product_prices(query).wait();
  }

 private:
  UseCase use_case_;
  application::SourceWords words_;
};

}  // namespace valmora::rpc_server::adapters
