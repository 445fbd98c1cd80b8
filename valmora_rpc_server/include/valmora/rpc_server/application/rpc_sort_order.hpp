#pragma once

#include <cstdint>
#include <string>

#include "valmora/base/result.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/product_api/domain/sort_order.hpp"
#include "valmora/rpc_server/application/product_prices_params_error.hpp"

namespace valmora::rpc_server::application {

// The sort direction as a client of the prices method writes it: "asc" or
// "desc".
enum class RpcSortOrder : std::uint8_t { Asc, Desc };

// Decodes a "sortOrder" value that is not null: the string "asc" or "desc",
// or an object whose single member has one of those names and the value
// null. Fails with what is wrong with it (its member left for the caller to
// name).
Result<RpcSortOrder, ProductPricesParamsError> decode_rpc_sort_order(const json::JsonValue& value);

// The product API's direction of the same name.
product_api::SortOrder to_sort_order(RpcSortOrder order) noexcept;

}  // namespace valmora::rpc_server::application
