#pragma once

// The domain of the product prices client: the current-day query with its
// builder, and the price records with their decoding and encoding.
#include "valmora/product_api/domain/product_price_records.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"
#include "valmora/product_api/domain/sort_order.hpp"
