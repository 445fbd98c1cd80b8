#pragma once

#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/product_api/domain/product_price_error.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"
#include "valmora/product_api/ports/product_price_source.hpp"

namespace valmora::product_api {

// Fetches one page of today's prices from its source. The source has the
// last word: its page or error is handed on as it came.
template <ProductPriceSource Source>
class GetCurrentDayProductPricesUseCase {
 public:
  explicit GetCurrentDayProductPricesUseCase(Source source) : source_(std::move(source)) {}

  Result<CurrentDayProductPricesPage, ProductPriceError> execute(
      ProductPricesCurrentDayQuery query) const {
    return source_.get_current_day_product_prices(std::move(query));
  }

  // The page as its text, from a source that can read it so while the body
  // arrives (see web_client::Fetch).
  auto fetch_text(const ProductPricesCurrentDayQuery& query) const requires
      requires(const Source& source) {
    source.fetch_current_day_product_prices_text(query);
  }
  { return source_.fetch_current_day_product_prices_text(query); }

 private:
  Source source_;
};

}  // namespace valmora::product_api
