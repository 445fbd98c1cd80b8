#pragma once

#include <string_view>

#include "valmora/base/source_error.hpp"

namespace valmora::product_api {

// Why one page of current-day prices could not be had: "Product prices not
// found", or the words of the kind followed by the detail ("Product prices
// source is unavailable: ...", "Product prices query is invalid: ...").
struct ProductPriceErrorTexts {
  static constexpr std::string_view subject = "Product prices";
  static constexpr bool checks_queries = true;
};
using ProductPriceError = SourceError<ProductPriceErrorTexts>;

}  // namespace valmora::product_api
