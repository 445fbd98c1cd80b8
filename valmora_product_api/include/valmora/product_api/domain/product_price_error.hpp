#pragma once

#include <string_view>

#include "valmora/base/source_error.hpp"

namespace valmora::product_api {

struct ProductPriceErrorTexts {
  static constexpr std::string_view not_found = "Product prices not found";
  static constexpr std::string_view invalid_query = "Product prices query is invalid: ";
  static constexpr std::string_view invalid_response = "Product prices response is invalid: ";
  static constexpr std::string_view source_unavailable = "Product prices source is unavailable: ";
};

// Why one page of current-day prices could not be had: "Product prices not
// found", or the fixed prefix of the kind followed by the detail ("Product
// prices source is unavailable: ...").
using ProductPriceError = SourceError<ProductPriceErrorTexts>;

}  // namespace valmora::product_api
