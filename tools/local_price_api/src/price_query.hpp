#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "valmora/base/result.hpp"

namespace valmora::local_price_api {

// The query parameters of the current-day prices endpoint, checked.
enum class OrderBy { ProductName, Price, UnitPrice, Ean };

struct PriceQuery {
  std::vector<std::string> branch_ids;  // as given, duplicates dropped
  OrderBy order_by = OrderBy::ProductName;
  bool descending = false;
  bool only_in_my_branches = false;
  std::optional<std::uint64_t> category_id;
  bool group_by_vendor = false;
  std::uint64_t page = 0;
  std::uint64_t size = 20;
};

inline constexpr std::uint64_t kLargestPageSize = 1000;

// Query parameters as the HTTP server hands them over, decoded; a name may
// occur more than once.
using QueryParams = std::multimap<std::string, std::string>;

// The checked query, or the text of a 400 answer: a required parameter is
// missing, a value is malformed, or a parameter is given twice. Unknown
// parameters are ignored, as a real service ignores them.
Result<PriceQuery, std::string> parse_price_query(const QueryParams& params);

// The page that answers `query` as JSON text; `report_date` is the day the
// prices are for (YYYY-MM-DD). Unknown branch ids match nothing.
std::string answer_price_query(const PriceQuery& query, const std::string& report_date);

}  // namespace valmora::local_price_api
