/*
 * Gives the lower-case text of a sort order; anything but Asc yields "desc".
 */
#include "valmora/product_api/domain/sort_order.hpp"

namespace valmora::product_api {

std::string_view to_string(SortOrder order) noexcept {
  return order == SortOrder::Asc ? "asc" : "desc";
}

}  // namespace valmora::product_api
