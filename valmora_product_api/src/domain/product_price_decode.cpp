/*
 * Turns the JSON text of a response body into a page record, or gives the JSON error.
 */
#include "valmora/json/json_record_reader.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"

namespace valmora::product_api {

Result<CurrentDayProductPricesPage, json::JsonError> decode_current_day_product_prices_page(
    std::string_view body) {
  return json::decode_record<CurrentDayProductPricesPage>(body);
}

}  // namespace valmora::product_api
