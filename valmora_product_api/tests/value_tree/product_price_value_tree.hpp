#pragma once

#include "valmora/json/json_value.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"

// The page as a JSON value tree, built member by member by hand: the slower
// road from the records to the result's text, kept as the oracle that the
// record writer (json::write_record) is checked against.
namespace valmora::product_api {

// Every member present (null for an absent optional). The rvalue form moves
// the strings into the tree.
json::JsonValue to_json_value(CurrentDayProductPricesPage&& page);
json::JsonValue to_json_value(const CurrentDayProductPricesPage& page);

}  // namespace valmora::product_api
