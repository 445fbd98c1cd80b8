#pragma once

#include <cstdint>
#include <string>

namespace valmora::product_api {

// Why one page of current-day prices could not be had. `message()` is the
// only rendering users see; `text` is the detail it carries (empty for
// NotFound), already flattened from the lower-level failure.
struct ProductPriceError {
  enum class Kind : std::uint8_t { NotFound, InvalidQuery, InvalidResponse, SourceUnavailable };

  Kind kind = Kind::NotFound;
  std::string text;

  static ProductPriceError not_found();
  static ProductPriceError invalid_query(std::string text);
  static ProductPriceError invalid_response(std::string text);
  static ProductPriceError source_unavailable(std::string text);

  // "Product prices not found", or the fixed prefix of the kind followed by
  // `text` ("Product prices source is unavailable: ...").
  std::string message() const;

  friend bool operator==(const ProductPriceError&, const ProductPriceError&) = default;
};

}  // namespace valmora::product_api
