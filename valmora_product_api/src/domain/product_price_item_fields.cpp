/*
 * Turns member paths into a selection of the item's members, and lists the paths there are. A
 * selection with only some members of a price has branchId added to it.
 */
#include "valmora/product_api/domain/product_price_item_fields.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "valmora/product_api/domain/product_price_records.hpp"

namespace valmora::product_api {

namespace {

using Item = CurrentDayProductPriceItem;

// The item's member that holds its prices, and the price's member that
// names its branch.
constexpr std::size_t kPricesMember = 6;
static_assert(json::detail::kMember<Item, kPricesMember>.field == &Item::prices);
constexpr std::size_t kBranchIdMember = 0;
static_assert(json::detail::kMember<ProductBranchPrice, kBranchIdMember>.field ==
              &ProductBranchPrice::branch_id);

}  // namespace

Result<json::MemberSelection, std::string> select_item_fields(std::span<const std::string> paths) {
  auto selection = json::select_members<Item>(paths);
  if (!selection) return selection;
  json::MemberSelection& prices = selection->inside[kPricesMember];
  // Bit 6 (value 64) says that prices is kept; bit 0 is then added to the prices' own mask, unless
  // they are kept whole.
  if ((selection->kept & (std::uint32_t{1} << kPricesMember)) != 0 && !prices.whole) {
    prices.kept |= std::uint32_t{1} << kBranchIdMember;
  }
  return selection;
}

std::vector<std::string> item_field_paths() { return json::member_paths<Item>(); }

}  // namespace valmora::product_api
