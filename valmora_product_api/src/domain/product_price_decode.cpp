#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record_reader.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"

namespace valmora::product_api {

namespace {

using json::JsonError;
using json::JsonKind;
using json::JsonNumber;
using json::JsonReader;
using record_reader::failure;
using record_reader::FieldRule;
using record_reader::read_record;
using record_reader::Status;

// Value readers by field type. A null is refused by every reader except the
// optional ones, where it stands for absence.

Status read_text(JsonReader& reader, std::string& out) { return reader.read_string(out); }

// Tells whether the next value is null, consuming it if so.
Result<bool, JsonError> take_null(JsonReader& reader) {
  auto kind = reader.peek_kind();
  if (!kind) return fail(std::move(kind).error());
  if (*kind != JsonKind::Null) return false;
  if (auto read = reader.read_null(); !read) return fail(std::move(read).error());
  return true;
}

Status read_optional_text(JsonReader& reader, std::optional<std::string>& out) {
  auto null = take_null(reader);
  if (!null) return fail(std::move(null).error());
  if (*null) return {};
  return reader.read_string(out.emplace());
}

Status read_optional_number(JsonReader& reader, std::optional<double>& out) {
  auto null = take_null(reader);
  if (!null) return fail(std::move(null).error());
  if (*null) return {};
  auto number = reader.read_number();
  if (!number) return fail(std::move(number).error());
  out = number->as_double();
  return {};
}

// A non-negative integer that fits in 64 bits, written without fraction or
// exponent.
Status read_unsigned(JsonReader& reader, std::uint64_t& out) {
  auto number = reader.read_number();
  if (!number) return fail(std::move(number).error());
  if (number->kind != JsonNumber::Kind::Unsigned) {
    return failure(reader, "expected an unsigned 64-bit integer");
  }
  out = number->unsigned_value;
  return {};
}

template <class Element, class ReadElement>
Status read_list(JsonReader& reader, std::vector<Element>& out, ReadElement read_element) {
  if (auto begun = reader.begin_array(); !begun) return begun;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return fail(std::move(more).error());
    if (!*more) return {};
    if (auto read = read_element(reader, out.emplace_back()); !read) return read;
  }
}

Status read_texts(JsonReader& reader, std::vector<std::string>& out) {
  return read_list(reader, out, read_text);
}

// Field tables, in declaration order (the positional order). `required`
// marks members whose absence is invalid; `omittable` marks the lists that a
// missing member leaves empty, which a positional array may also leave out
// at its end.

constexpr std::array<FieldRule<ProductBranchPrice>, 10> kBranchPriceRules = {{
    {"branchId", true, false,
     [](JsonReader& r, ProductBranchPrice& o) { return read_text(r, o.branch_id); }},
    {"price", false, false,
     [](JsonReader& r, ProductBranchPrice& o) { return read_optional_number(r, o.price); }},
    {"priceWoTax", false, false,
     [](JsonReader& r, ProductBranchPrice& o) { return read_optional_number(r, o.price_wo_tax); }},
    {"taxPerc", false, false,
     [](JsonReader& r, ProductBranchPrice& o) { return read_optional_number(r, o.tax_perc); }},
    {"unitPrice", false, false,
     [](JsonReader& r, ProductBranchPrice& o) { return read_optional_number(r, o.unit_price); }},
    {"promoPrice", false, false,
     [](JsonReader& r, ProductBranchPrice& o) { return read_optional_number(r, o.promo_price); }},
    {"promoPriceWoTax", false, false,
     [](JsonReader& r, ProductBranchPrice& o) {
       return read_optional_number(r, o.promo_price_wo_tax);
     }},
    {"promoFrom", false, false,
     [](JsonReader& r, ProductBranchPrice& o) { return read_optional_text(r, o.promo_from); }},
    {"promoTo", false, false,
     [](JsonReader& r, ProductBranchPrice& o) { return read_optional_text(r, o.promo_to); }},
    {"discountPercent", false, false,
     [](JsonReader& r, ProductBranchPrice& o) {
       return read_optional_number(r, o.discount_percent);
     }},
}};

constexpr std::array<FieldRule<ProductCompany>, 2> kCompanyRules = {{
    {"name", true, false, [](JsonReader& r, ProductCompany& o) { return read_text(r, o.name); }},
    {"countryCodes", false, true,
     [](JsonReader& r, ProductCompany& o) { return read_texts(r, o.country_codes); }},
}};

constexpr std::array<FieldRule<CountrySpecifications>, 3> kCountryRules = {{
    {"breeding", false, true,
     [](JsonReader& r, CountrySpecifications& o) { return read_texts(r, o.breeding); }},
    {"slaughter", false, true,
     [](JsonReader& r, CountrySpecifications& o) { return read_texts(r, o.slaughter); }},
    {"origin", false, true,
     [](JsonReader& r, CountrySpecifications& o) { return read_texts(r, o.origin); }},
}};

Status read_company(JsonReader& reader, ProductCompany& out) {
  return read_record(reader, out, kCompanyRules);
}

Status read_companies(JsonReader& reader, std::vector<ProductCompany>& out) {
  return read_list(reader, out, read_company);
}

constexpr std::array<FieldRule<ProductDetails>, 11> kDetailsRules = {{
    {"productType", false, false,
     [](JsonReader& r, ProductDetails& o) { return read_optional_text(r, o.product_type); }},
    {"productName", true, false,
     [](JsonReader& r, ProductDetails& o) { return read_text(r, o.product_name); }},
    {"productDescription", false, false,
     [](JsonReader& r, ProductDetails& o) { return read_optional_text(r, o.product_description); }},
    {"unit", false, false,
     [](JsonReader& r, ProductDetails& o) { return read_optional_text(r, o.unit); }},
    {"packageSize", false, false,
     [](JsonReader& r, ProductDetails& o) { return read_optional_number(r, o.package_size); }},
    {"qualityStandard", false, true,
     [](JsonReader& r, ProductDetails& o) { return read_texts(r, o.quality_standard); }},
    {"picture", false, false,
     [](JsonReader& r, ProductDetails& o) { return read_optional_text(r, o.picture); }},
    {"manufacturers", false, true,
     [](JsonReader& r, ProductDetails& o) { return read_companies(r, o.manufacturers); }},
    {"distributors", false, true,
     [](JsonReader& r, ProductDetails& o) { return read_companies(r, o.distributors); }},
    {"countrySpecifications", true, false,
     [](JsonReader& r, ProductDetails& o) {
       return read_record(r, o.country_specifications, kCountryRules);
     }},
    {"productUrl", false, false,
     [](JsonReader& r, ProductDetails& o) { return read_optional_text(r, o.product_url); }},
}};

Status read_branch_price(JsonReader& reader, ProductBranchPrice& out) {
  return read_record(reader, out, kBranchPriceRules);
}

constexpr std::array<FieldRule<CurrentDayProductPriceItem>, 7> kItemRules = {{
    {"productKey", true, false,
     [](JsonReader& r, CurrentDayProductPriceItem& o) { return read_text(r, o.product_key); }},
    {"ean", true, false,
     [](JsonReader& r, CurrentDayProductPriceItem& o) { return read_text(r, o.ean); }},
    {"internalId", true, false,
     [](JsonReader& r, CurrentDayProductPriceItem& o) { return read_text(r, o.internal_id); }},
    {"companyId", true, false,
     [](JsonReader& r, CurrentDayProductPriceItem& o) { return read_text(r, o.company_id); }},
    {"reportDate", true, false,
     [](JsonReader& r, CurrentDayProductPriceItem& o) { return read_text(r, o.report_date); }},
    {"productDetails", true, false,
     [](JsonReader& r, CurrentDayProductPriceItem& o) {
       return read_record(r, o.product_details, kDetailsRules);
     }},
    {"prices", false, true,
     [](JsonReader& r, CurrentDayProductPriceItem& o) {
       return read_list(r, o.prices, read_branch_price);
     }},
}};

Status read_item(JsonReader& reader, CurrentDayProductPriceItem& out) {
  return read_record(reader, out, kItemRules);
}

constexpr std::array<FieldRule<CurrentDayProductPricesPage>, 4> kPageRules = {{
    {"page", true, false,
     [](JsonReader& r, CurrentDayProductPricesPage& o) { return read_unsigned(r, o.page); }},
    {"size", true, false,
     [](JsonReader& r, CurrentDayProductPricesPage& o) { return read_unsigned(r, o.size); }},
    {"count", true, false,
     [](JsonReader& r, CurrentDayProductPricesPage& o) { return read_unsigned(r, o.count); }},
    {"content", true, false,
     [](JsonReader& r, CurrentDayProductPricesPage& o) {
       return read_list(r, o.content, read_item);
     }},
}};

}  // namespace

Result<CurrentDayProductPricesPage, json::JsonError> decode_current_day_product_prices_page(
    std::string_view body) {
  JsonReader reader(body);
  CurrentDayProductPricesPage page;
  if (auto read = read_record(reader, page, kPageRules); !read) {
    return fail(std::move(read).error());
  }
  if (auto finished = reader.finish(); !finished) return fail(std::move(finished).error());
  return page;
}

}  // namespace valmora::product_api
