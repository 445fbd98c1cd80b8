#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/product_api/domain/product_prices_current_day_query.hpp"
#include "valmora/rpc_server/application/product_prices_params_error.hpp"
#include "valmora/rpc_server/application/rpc_sort_order.hpp"

namespace valmora::rpc_server::application {

// The parameters of "product-prices.current-day.get". The declaration order
// is the order of the positional (array) form. An absent field stays absent
// all the way into the query; nothing is defaulted.
struct ProductPricesCurrentDayParams {
  std::vector<std::string> branch_ids;       // "branchIds", required
  std::optional<std::string> order_by;       // "orderBy"
  std::optional<RpcSortOrder> sort_order;    // "sortOrder"
  std::optional<bool> only_in_my_branches;   // "onlyInMyBranches"
  std::optional<std::uint64_t> category_id;  // "categoryId"
  std::optional<bool> group_by_vendor;       // "groupByVendor"
  std::optional<std::uint64_t> page;         // "page"
  std::optional<std::uint64_t> size;         // "size"

  friend bool operator==(const ProductPricesCurrentDayParams&,
                         const ProductPricesCurrentDayParams&) = default;
};

// Decodes the params value of a request, either an object with named members
// or an array by position. An empty "branchIds" list decodes; refusing it is
// the caller's check.
Result<ProductPricesCurrentDayParams, ProductPricesParamsError> read_product_prices_params(
    const json::JsonValue& params);
// The same, failing with the decoder message that a JSON-RPC client is shown
// (without the method's prefix).
Result<ProductPricesCurrentDayParams, std::string> decode_product_prices_current_day_params(
    const json::JsonValue& params);

// The query for a decoded record: the branch list (moved, order kept) and
// every present field; absent fields stay unset. Cannot fail.
product_api::ProductPricesCurrentDayQuery to_query(ProductPricesCurrentDayParams&& params);

inline constexpr std::string_view kMissingParamsMessage =
    "Missing params for product-prices.current-day.get";
inline constexpr std::string_view kInvalidParamsPrefix =
    "Invalid params for product-prices.current-day.get: ";
inline constexpr std::string_view kEmptyBranchIdsMessage =
    "branchIds must contain at least one branch id";

// The checks of the prices method in their order: params present (absent
// covers a null value), decodable, at least one branch id. Yields the query,
// or what is wrong by the first check that fails.
Result<product_api::ProductPricesCurrentDayQuery, ProductPricesParamsError>
check_product_prices_params(const std::optional<json::JsonValue>& params);
// The same, failing with the JSON-RPC server's message (json_rpc_message).
Result<product_api::ProductPricesCurrentDayQuery, std::string> product_prices_query_from_params(
    const std::optional<json::JsonValue>& params);

}  // namespace valmora::rpc_server::application
