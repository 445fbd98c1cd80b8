/*
 * Builds price errors as a kind plus a bare detail text, and joins the two into one readable line
 * on request, so callers pass the detail without any prefix.
 */
#include "valmora/product_api/domain/product_price_error.hpp"

#include <string_view>
#include <utility>

namespace valmora::product_api {

ProductPriceError ProductPriceError::not_found() { return {Kind::NotFound, {}}; }

ProductPriceError ProductPriceError::invalid_query(std::string text) {
  return {Kind::InvalidQuery, std::move(text)};
}

ProductPriceError ProductPriceError::invalid_response(std::string text) {
  return {Kind::InvalidResponse, std::move(text)};
}

ProductPriceError ProductPriceError::source_unavailable(std::string text) {
  return {Kind::SourceUnavailable, std::move(text)};
}

std::string ProductPriceError::message() const {
  // Stays empty if kind holds none of the listed values; the result is then the text alone.
  std::string_view prefix;
  switch (kind) {
    case Kind::NotFound:
      // Leaves before the joining below, so a text on this kind would not show.
      return "Product prices not found";
    case Kind::InvalidQuery:
      prefix = "Product prices query is invalid: ";
      break;
    case Kind::InvalidResponse:
      prefix = "Product prices response is invalid: ";
      break;
    case Kind::SourceUnavailable:
      prefix = "Product prices source is unavailable: ";
      break;
  }
  std::string out;
  out.reserve(prefix.size() + text.size());
  out.append(prefix);
  out.append(text);
  return out;
}

}  // namespace valmora::product_api
