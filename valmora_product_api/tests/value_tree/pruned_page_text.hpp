#pragma once

#include <string>
#include <vector>

#include "valmora/product_api/domain/product_price_records.hpp"

namespace valmora::product_api {

// The text of `page` with its items pruned to the member paths `paths` the
// slow way, through the value tree of the whole page's text: an object keeps
// each member that a path begins with, whole when the path ends there; a list
// is pruned element by element; each price that keeps some members keeps its
// branchId. The oracle for reading a page with item fields.
std::string pruned_page_text(const CurrentDayProductPricesPage& page,
                             const std::vector<std::string>& paths);

}  // namespace valmora::product_api
