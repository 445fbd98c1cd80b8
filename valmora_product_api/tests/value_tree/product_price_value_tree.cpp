/*
 * Turns a page of price records into a JSON value tree by consuming the records. The entry point
 * walks the items, and each helper builds one level from the results of the helpers below it, down
 * to single texts and numbers. Strings change owner on the way instead of being copied, so a
 * record must not be read after it is handed on. A page that has to survive goes through the const
 * overload, which copies it first.
 */
#include "product_price_value_tree.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace valmora::product_api {

namespace {

using json::JsonArray;
using json::JsonMember;
using json::JsonObject;
using json::JsonValue;

// Every record is written with all of its members, listed here in ascending
// byte order of their names, the order in which the object keeps them: the
// object then takes the list as it is, without sorting. Strings are moved
// out of the records, and each item is released as soon as it is written.

JsonValue optional_value(std::optional<std::string>&& text) {
  if (!text) return nullptr;
  // A named rvalue reference is itself an lvalue, so without the move the string would be copied.
  return std::move(*text);
}

JsonValue optional_value(json::OptionalNumber number) {
  // Tests presence, not value: a discount of 0 is written as 0.0, and only a missing one becomes
  // null.
  if (!number) return nullptr;
  return *number;
}

// Callers fill the list with push_back, because the elements of a braced initializer list are
// const and their strings could only be copied out.
JsonValue object_value(std::vector<JsonMember>&& members) {
  return JsonObject::from_members(std::move(members));
}

JsonValue texts_value(std::vector<std::string>&& texts) {
  JsonArray array;
  array.reserve(texts.size());
  for (std::string& text : texts) array.emplace_back(std::move(text));
  return array;
}

// A new member goes in at its place in byte order: a prefix comes before the longer name (price,
// then priceWoTax), and promoPrice before promoTo because P is less than T. The reserved 10
// matches the pushes and only saves reallocations.
JsonValue branch_price_value(ProductBranchPrice&& price) {
  std::vector<JsonMember> members;
  members.reserve(10);
  members.push_back({"branchId", std::move(price.branch_id)});
  members.push_back({"discountPercent", optional_value(price.discount_percent)});
  members.push_back({"price", optional_value(price.price)});
  members.push_back({"priceWoTax", optional_value(price.price_wo_tax)});
  members.push_back({"promoFrom", optional_value(std::move(price.promo_from))});
  members.push_back({"promoPrice", optional_value(price.promo_price)});
  members.push_back({"promoPriceWoTax", optional_value(price.promo_price_wo_tax)});
  members.push_back({"promoTo", optional_value(std::move(price.promo_to))});
  members.push_back({"taxPerc", optional_value(price.tax_perc)});
  members.push_back({"unitPrice", optional_value(price.unit_price)});
  return object_value(std::move(members));
}

JsonValue company_value(ProductCompany&& company) {
  std::vector<JsonMember> members;
  members.reserve(2);
  members.push_back({"countryCodes", texts_value(std::move(company.country_codes))});
  members.push_back({"name", std::move(company.name)});
  return object_value(std::move(members));
}

JsonValue companies_value(std::vector<ProductCompany>&& companies) {
  JsonArray array;
  array.reserve(companies.size());
  for (ProductCompany& company : companies) array.push_back(company_value(std::move(company)));
  return array;
}

JsonValue country_specifications_value(CountrySpecifications&& countries) {
  std::vector<JsonMember> members;
  members.reserve(3);
  members.push_back({"breeding", texts_value(std::move(countries.breeding))});
  members.push_back({"origin", texts_value(std::move(countries.origin))});
  members.push_back({"slaughter", texts_value(std::move(countries.slaughter))});
  return object_value(std::move(members));
}

JsonValue details_value(ProductDetails&& details) {
  std::vector<JsonMember> members;
  members.reserve(11);
  members.push_back({"countrySpecifications",
                     country_specifications_value(std::move(details.country_specifications))});
  members.push_back({"distributors", companies_value(std::move(details.distributors))});
  members.push_back({"manufacturers", companies_value(std::move(details.manufacturers))});
  members.push_back({"packageSize", optional_value(details.package_size)});
  members.push_back({"picture", optional_value(std::move(details.picture))});
  members.push_back({"productDescription", optional_value(std::move(details.product_description))});
  members.push_back({"productName", std::move(details.product_name)});
  members.push_back({"productType", optional_value(std::move(details.product_type))});
  members.push_back({"productUrl", optional_value(std::move(details.product_url))});
  members.push_back({"qualityStandard", texts_value(std::move(details.quality_standard))});
  members.push_back({"unit", optional_value(std::move(details.unit))});
  return object_value(std::move(members));
}

// Takes the item by value so that its memory is given back once it is written.
JsonValue item_value(CurrentDayProductPriceItem item) {
  JsonArray prices;
  prices.reserve(item.prices.size());
  for (ProductBranchPrice& price : item.prices) {
    prices.push_back(branch_price_value(std::move(price)));
  }
  std::vector<JsonMember> members;
  members.reserve(7);
  members.push_back({"companyId", std::move(item.company_id)});
  members.push_back({"ean", std::move(item.ean)});
  members.push_back({"internalId", std::move(item.internal_id)});
  // This comes before productDetails because the names first differ in their third byte, where i
  // is less than o.
  members.push_back({"prices", std::move(prices)});
  members.push_back({"productDetails", details_value(std::move(item.product_details))});
  members.push_back({"productKey", std::move(item.product_key)});
  members.push_back({"reportDate", std::move(item.report_date)});
  return object_value(std::move(members));
}

}  // namespace

JsonValue to_json_value(CurrentDayProductPricesPage&& page) {
  JsonArray content;
  content.reserve(page.content.size());
  for (CurrentDayProductPriceItem& item : page.content) {
    // The item moves into a by-value parameter that is gone by the end of this statement, so what
    // is left of its lists is freed before the next item is built.
    content.push_back(item_value(std::move(item)));
  }
  // The moved-from items still fill their slots, so the list is cleared and its block offered
  // back, a request the library may ignore. The page's three numbers are untouched and are read
  // below.
  page.content.clear();
  page.content.shrink_to_fit();

  std::vector<JsonMember> members;
  members.reserve(4);
  members.push_back({"content", std::move(content)});
  // These three are integers, so they are written without a fraction: 5231, not 5231.0.
  members.push_back({"count", page.count});
  members.push_back({"page", page.page});
  members.push_back({"size", page.size});
  return object_value(std::move(members));
}

// The copy is a temporary, so the call goes to the rvalue overload; passing page itself would come
// back here without end.
JsonValue to_json_value(const CurrentDayProductPricesPage& page) {
  return to_json_value(CurrentDayProductPricesPage(page));
}

}  // namespace valmora::product_api
