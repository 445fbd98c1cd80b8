/*
 * Turns the query parameters of a price request into a checked PriceQuery, and answers such a
 * query from the catalogue as one page of JSON. parse_price_query stops at the first parameter it
 * rejects and gives a message for it. answer_price_query resolves branch ids to indexes, has
 * matching_items gather the items, sorts them all with comes_before, and builds JSON only for the
 * page asked for. Items point into the catalogue, which does not change once built, so nothing is
 * copied until the JSON is made. The paging divides by the query's size, so a PriceQuery made
 * without the parser must also have a size of at least 1.
 */
#include "price_query.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "catalogue.hpp"
#include "report_date.hpp"
#include "valmora/base/ascii.hpp"
#include "valmora/json/json_value.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::local_price_api {

namespace {

using json::JsonArray;
using json::JsonObject;
using json::JsonValue;

// The one value of `name`, none when it is missing, or an error when it is
// given twice.
Result<std::optional<std::string>, std::string> single_value(const QueryParams& params,
                                                             const std::string& name) {
  const auto [first, last] = params.equal_range(name);
  // A missing parameter is a success holding no value, which leaves the choice of a default to the
  // caller; a parameter given as empty text does hold a value.
  if (first == last) return std::optional<std::string>();
  if (std::next(first) != last) return fail(name + " is given more than once");
  return std::optional<std::string>(first->second);
}

Result<std::optional<std::uint64_t>, std::string> number_value(const QueryParams& params,
                                                               const std::string& name) {
  std::optional<std::string> text;
  VALMORA_TRY_ASSIGN(text, single_value(params, name));
  if (!text) return std::optional<std::uint64_t>();
  const std::string& digits = *text;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  const bool only_digits =
      !digits.empty() && std::all_of(digits.begin(), digits.end(), ascii::is_digit);
  // from_chars stops quietly at the first character that is no digit, so "12x" would read as 12
  // without the checks on the digits and the end. A number too large for 64 bits consists of
  // digits only and is caught by the error code instead.
  if (!only_digits || error != std::errc() || end != digits.data() + digits.size()) {
    return fail(name + " must be a whole number from 0 to " +
                std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not \"" + digits +
                "\"");
  }
  return std::optional<std::uint64_t>(value);
}

Result<std::optional<bool>, std::string> boolean_value(const QueryParams& params,
                                                       const std::string& name) {
  std::optional<std::string> text;
  VALMORA_TRY_ASSIGN(text, single_value(params, name));
  if (!text) return std::optional<bool>();
  if (*text == "true") return std::optional<bool>(true);
  if (*text == "false") return std::optional<bool>(false);
  return fail(name + " must be true or false, not \"" + *text + "\"");
}

// Splits at commas, dropping empty pieces and repeats but keeping the order of first mention:
// "b,,a,b" gives b, a. The order matters because the first known branch can decide which company
// an item is shown for.
std::vector<std::string> split_branch_ids(const std::string& text) {
  std::vector<std::string> ids;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further comma the piece runs to the end of the text; start then becomes size + 1,
    // which ends the loop.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string id = text.substr(start, comma - start);
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) {
      ids.push_back(std::move(id));
    }
    start = comma + 1;
  }
  return ids;
}

// Names are matched exactly, including case. The error message in parse_price_query spells them
// out again, so a new ordering has to be added in both places.
constexpr std::array<std::pair<std::string_view, OrderBy>, 4> kOrderings = {{
    {"productName", OrderBy::ProductName},
    {"price", OrderBy::Price},
    {"unitPrice", OrderBy::UnitPrice},
    {"ean", OrderBy::Ean},
}};

}  // namespace

Result<PriceQuery, std::string> parse_price_query(const QueryParams& params) {
  PriceQuery query;

  std::optional<std::string> branch_ids;
  VALMORA_TRY_ASSIGN(branch_ids, single_value(params, "branchIds"));
  if (!branch_ids) return fail(std::string("branchIds is required"));
  query.branch_ids = split_branch_ids(*branch_ids);
  // Reached when the parameter is present but holds no id, as with "" or ",".
  if (query.branch_ids.empty()) {
    return fail(std::string("branchIds must name at least one branch"));
  }

  std::optional<std::string> order_by;
  VALMORA_TRY_ASSIGN(order_by, single_value(params, "orderBy"));
  // An empty orderBy keeps the default order, as for a missing one.
  if (order_by && !order_by->empty()) {
    const auto* const known =
        std::find_if(kOrderings.begin(), kOrderings.end(),
                     [&](const auto& entry) { return entry.first == *order_by; });
    if (known == kOrderings.end()) {
      return fail("orderBy must be one of productName, price, unitPrice, ean, not \"" + *order_by +
                  "\"");
    }
    query.order_by = known->second;
  }

  std::optional<std::string> sort_order;
  VALMORA_TRY_ASSIGN(sort_order, single_value(params, "sortOrder"));
  if (sort_order) {
    // Unlike orderBy, an empty sortOrder is refused, since it is neither of the two words.
    if (*sort_order != "asc" && *sort_order != "desc") {
      return fail("sortOrder must be asc or desc, not \"" + *sort_order + "\"");
    }
    query.descending = *sort_order == "desc";
  }

  std::optional<bool> only_in_my_branches;
  VALMORA_TRY_ASSIGN(only_in_my_branches, boolean_value(params, "onlyInMyBranches"));
  query.only_in_my_branches = only_in_my_branches.value_or(false);

  // Stays empty when no category is given, which matching_items takes as no filter; a number that
  // no product carries is not an error and simply matches nothing.
  VALMORA_TRY_ASSIGN(query.category_id, number_value(params, "categoryId"));

  std::optional<bool> group_by_vendor;
  VALMORA_TRY_ASSIGN(group_by_vendor, boolean_value(params, "groupByVendor"));
  query.group_by_vendor = group_by_vendor.value_or(false);

  std::optional<std::uint64_t> page;
  VALMORA_TRY_ASSIGN(page, number_value(params, "page"));
  // Pages count from 0, so the default is the first page.
  query.page = page.value_or(0);

  std::optional<std::uint64_t> size;
  VALMORA_TRY_ASSIGN(size, number_value(params, "size"));
  query.size = size.value_or(20);
  // Refusing 0 here is what keeps the page calculation in answer_price_query from dividing by
  // zero.
  if (query.size == 0 || query.size > kLargestPageSize) {
    return fail("size must be from 1 to " + std::to_string(kLargestPageSize));
  }
  return query;
}

namespace {

// One line of the answer: a product, the company it is shown for, and its
// prices at the requested branches.
struct Item {
  // Points into the catalogue, as the prices do; neither is owned by the item.
  const Product* product = nullptr;
  std::size_t company = 0;
  std::vector<const BranchPrice*> prices;
};

// The price a customer pays: the promotion price whenever there is one. Sorting and the choice of
// the cheapest company both use it, so the two agree.
double effective_price(const BranchPrice& price) { return price.promo_price.value_or(price.price); }

// The lowest value among the item's prices, for sorting; none when it has
// no price to compare.
std::optional<double> lowest(const Item& item, OrderBy order_by) {
  std::optional<double> best;
  for (const BranchPrice* price : item.prices) {
    std::optional<double> value;
    if (order_by == OrderBy::Price) value = effective_price(*price);
    // The unit price is worked out afresh so that a promotion counts: a promotion price of 1.50
    // for a package size of 0.5 sorts as 3.00, whatever the stored unit_price says. A price
    // without a stored unit price, or a product without a package size, gives no value to compare.
    if (order_by == OrderBy::UnitPrice && price->unit_price && item.product->package_size) {
      value = effective_price(*price) / *item.product->package_size;
    }
    if (value && (!best || *value < *best)) best = value;
  }
  return best;
}

// Orders two items by the query's key in its direction; items without a
// price come last either way, and ties keep the catalogue's name order.
bool comes_before(const Item& a, const Item& b, const PriceQuery& query) {
  // Groups stay in ascending company order even for a descending query; the direction applies only
  // inside a group.
  if (query.group_by_vendor && a.company != b.company) return a.company < b.company;
  int order = 0;
  switch (query.order_by) {
    case OrderBy::ProductName:
      order = a.product->sort_name.compare(b.product->sort_name);
      break;
    case OrderBy::Ean:
      order = a.product->ean.compare(b.product->ean);
      break;
    case OrderBy::Price:
    case OrderBy::UnitPrice: {
      const std::optional<double> left = lowest(a, query.order_by);
      const std::optional<double> right = lowest(b, query.order_by);
      // Returns before the direction is applied, which is what keeps items without a value last in
      // descending order too. When both lack one, order stays 0 and the key below decides.
      if (left.has_value() != right.has_value()) return left.has_value();
      if (left && *left != *right) order = *left < *right ? -1 : 1;
      break;
    }
  }
  if (order != 0) return query.descending ? order > 0 : order < 0;
  // std::sort does not keep equal items in their former order, so the product key settles ties. It
  // ascends even for a descending query.
  return a.product->key < b.product->key;
}

JsonValue optional_number(const std::optional<double>& value) {
  return value ? JsonValue(*value) : JsonValue(nullptr);
}

JsonValue optional_text(const std::optional<std::string>& value) {
  return value ? JsonValue(*value) : JsonValue(nullptr);
}

JsonArray texts(const std::vector<std::string>& values) { return {values.begin(), values.end()}; }

JsonArray makers(const std::vector<Maker>& values) {
  JsonArray array;
  for (const Maker& maker : values) {
    JsonObject object;
    object.insert_or_assign("name", maker.name);
    object.insert_or_assign("countryCodes", texts(maker.country_codes));
    array.emplace_back(std::move(object));
  }
  return array;
}

// A member that may be missing or null: companies that leave such members
// out drop it, the others send null.
void put_optional(JsonObject& object, const Company& company, const char* name, JsonValue value) {
  // Only a null can be dropped; a known value is sent for every company.
  if (value.is_null() && company.omits_missing_values) return;
  object.insert_or_assign(name, std::move(value));
}

// Absent values are treated member by member here, regardless of the company's
// omits_missing_values: type, description and distributors are left out, while unit, package size
// and URL are sent as null. The picture follows the product's own picture_member flag, and
// countrySpecifications is sent even when it is an empty object.
JsonObject details(const Product& product) {
  JsonObject object;
  object.insert_or_assign("productName", product.name);
  if (product.product_type) object.insert_or_assign("productType", *product.product_type);
  if (product.description) object.insert_or_assign("productDescription", *product.description);
  object.insert_or_assign("unit", optional_text(product.unit));
  object.insert_or_assign("packageSize", optional_number(product.package_size));
  object.insert_or_assign("qualityStandard", texts(product.quality_standards));
  if (product.picture_member) object.insert_or_assign("picture", optional_text(product.picture));
  object.insert_or_assign("manufacturers", makers(product.manufacturers));
  if (!product.distributors.empty()) {
    object.insert_or_assign("distributors", makers(product.distributors));
  }
  JsonObject countries;
  if (!product.breeding.empty()) countries.insert_or_assign("breeding", texts(product.breeding));
  if (!product.slaughter.empty()) countries.insert_or_assign("slaughter", texts(product.slaughter));
  if (!product.origin.empty()) countries.insert_or_assign("origin", texts(product.origin));
  object.insert_or_assign("countrySpecifications", std::move(countries));
  object.insert_or_assign("productUrl", optional_text(product.url));
  return object;
}

JsonObject price_object(const BranchPrice& price, const std::string& report_date) {
  const Catalogue& world = catalogue();
  const Branch& branch = world.branches[price.branch];
  // This is the company of the price's own branch, which may differ from the item's company when
  // results are not grouped. It decides whether missing members are dropped, so one item can mix
  // both styles.
  const Company& company = world.companies[branch.company];
  JsonObject object;
  object.insert_or_assign("branchId", branch.id);
  object.insert_or_assign("price", price.price);
  object.insert_or_assign("priceWoTax", price.price_without_tax);
  object.insert_or_assign("taxPerc", price.tax_percent);
  put_optional(object, company, "unitPrice", optional_number(price.unit_price));
  put_optional(object, company, "promoPrice", optional_number(price.promo_price));
  put_optional(object, company, "promoPriceWoTax", optional_number(price.promo_price_without_tax));
  // The day offsets are 0 when there is no promotion, so they cannot show its absence; without
  // this test, such a price would carry the report date as both promotion dates.
  const bool promotion = price.promo_price.has_value();
  put_optional(
      object, company, "promoFrom",
      promotion ? JsonValue(shift_date(report_date, price.promo_from_day)) : JsonValue(nullptr));
  put_optional(
      object, company, "promoTo",
      promotion ? JsonValue(shift_date(report_date, price.promo_to_day)) : JsonValue(nullptr));
  put_optional(object, company, "discountPercent", optional_number(price.discount_percent));
  return object;
}

JsonObject item_object(const Item& item, const std::string& report_date) {
  const Catalogue& world = catalogue();
  const Company& company = world.companies[item.company];
  JsonObject object;
  object.insert_or_assign("productKey", item.product->key);
  object.insert_or_assign("ean", item.product->ean);
  // Multiplies first, then keeps the last five digits: number 123 gives 4551 and the suffix 04551,
  // number 3000 gives 111000 and 11000. As 37 shares no factor with 100000, product numbers below
  // 100000 get different suffixes. snprintf cuts the text to 31 characters if a prefix is too long
  // for the buffer.
  char internal_id[32];
  (void)std::snprintf(internal_id, sizeof internal_id, "%s-%05zu",
                      company.internal_id_prefix.c_str(), item.product->number * 37 % 100000);
  object.insert_or_assign("internalId", std::string(internal_id));
  object.insert_or_assign("companyId", company.id);
  object.insert_or_assign("reportDate", report_date);
  object.insert_or_assign("productDetails", details(*item.product));
  JsonArray prices;
  for (const BranchPrice* price : item.prices) {
    prices.emplace_back(price_object(*price, report_date));
  }
  object.insert_or_assign("prices", std::move(prices));
  return object;
}

// The items that match `query`, unsorted.
std::vector<Item> matching_items(const PriceQuery& query,
                                 const std::vector<std::size_t>& branches) {
  const Catalogue& world = catalogue();
  // The distinct companies behind the requested branches; grouping makes one candidate item per
  // product for each of them.
  std::vector<std::size_t> companies;
  for (std::size_t branch : branches) {
    const std::size_t company = world.branches[branch].company;
    if (std::find(companies.begin(), companies.end(), company) == companies.end()) {
      companies.push_back(company);
    }
  }
  std::sort(companies.begin(), companies.end());

  std::vector<Item> items;
  for (const Product& product : world.products) {
    if (query.category_id && product.category_id != *query.category_id) continue;
    std::vector<const BranchPrice*> prices;
    for (const BranchPrice& price : product.prices) {
      if (std::find(branches.begin(), branches.end(), price.branch) != branches.end()) {
        prices.push_back(&price);
      }
    }
    if (query.group_by_vendor) {
      for (std::size_t company : companies) {
        Item item{&product, company, {}};
        for (const BranchPrice* price : prices) {
          if (world.branches[price->branch].company == company) item.prices.push_back(price);
        }
        // Without onlyInMyBranches, a company that has no price for the product still gets an
        // item, with an empty price list.
        if (query.only_in_my_branches && item.prices.empty()) continue;
        items.push_back(std::move(item));
      }
      continue;
    }
    // Past this point the price list may be empty, and the item then falls back to
    // branches.front(), so callers must pass at least one branch.
    if (query.only_in_my_branches && prices.empty()) continue;
    // Shown for the company that offers it cheapest, else for the first
    // requested branch's company.
    Item item{&product, world.branches[branches.front()].company, std::move(prices)};
    const BranchPrice* cheapest = nullptr;
    for (const BranchPrice* price : item.prices) {
      // Compares what is paid: 2.00 with a promotion at 1.50 beats a plain 1.80. The strict
      // comparison lets the first price win a tie, which is the one with the lowest branch index,
      // as a product's prices are ordered by branch.
      if (cheapest == nullptr || effective_price(*price) < effective_price(*cheapest)) {
        cheapest = price;
      }
    }
    if (cheapest != nullptr) item.company = world.branches[cheapest->branch].company;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

std::string answer_price_query(const PriceQuery& query, const std::string& report_date) {
  const Catalogue& world = catalogue();
  std::vector<std::size_t> branches;
  // Keeps the order of the request and skips ids that the catalogue does not know.
  for (const std::string& id : query.branch_ids) {
    for (std::size_t index = 0; index < world.branches.size(); ++index) {
      if (world.branches[index].id == id) branches.push_back(index);
    }
  }

  std::vector<Item> items;
  // With no known branch the answer is an empty page with count 0, not an error; matching_items
  // could not be called, as it needs a first branch.
  if (!branches.empty()) items = matching_items(query, branches);
  std::sort(items.begin(), items.end(),
            [&](const Item& a, const Item& b) { return comes_before(a, b, query); });

  JsonArray content;
  const std::uint64_t count = items.size();
  // page * size may not fit in 64 bits; a page beyond the end is empty.
  if (query.page < (count + query.size - 1) / query.size) {
    const std::uint64_t first = query.page * query.size;
    const std::uint64_t last = std::min(count, first + query.size);
    for (std::uint64_t index = first; index < last; ++index) {
      content.emplace_back(item_object(items[index], report_date));
    }
  }
  JsonObject page;
  page.insert_or_assign("page", query.page);
  page.insert_or_assign("size", query.size);
  // The total number of matches over all pages, not the length of content.
  page.insert_or_assign("count", count);
  page.insert_or_assign("content", std::move(content));
  return json::to_json(page);
}

}  // namespace valmora::local_price_api
