#pragma once

#include <span>
#include <string>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/json/json_member_selection.hpp"

namespace valmora::product_api {

// The members of a page's items that an answer keeps, named by paths of
// member names dotted through records and lists: "ean",
// "productDetails.productName", "prices.price" (the price of each of an
// item's prices). Each price that keeps some of its members keeps its
// branchId too, which says where it holds.

// The selection of CurrentDayProductPriceItem that keeps what `paths` name,
// or the first path that names no member.
Result<json::MemberSelection, std::string> select_item_fields(std::span<const std::string> paths);

// Every path that select_item_fields takes, in the order of an item's
// members, each record's own path before the paths inside it.
std::vector<std::string> item_field_paths();

}  // namespace valmora::product_api
