#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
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
using record_reader::read_record;
using record_reader::Status;

// The reader, and scratch lists in which the elements of record lists are
// gathered, so that each list in a record is allocated once at its final
// size instead of growing (the prices make up most of a page).
struct Decoder {
  explicit Decoder(std::string_view body) : reader(body) {}

  JsonReader reader;
  std::vector<ProductBranchPrice> prices;
  std::vector<ProductCompany> companies;
};

template <class Record, std::size_t N>
using Rules = record_reader::FieldRules<Decoder, Record, N>;

// Value readers by field type. A null is refused by every reader except the
// optional ones, where it stands for absence.

Status read_text(Decoder& decoder, std::string& out) { return decoder.reader.read_string(out); }

// Tells whether the next value is null, consuming it if so.
Result<bool, JsonError> take_null(JsonReader& reader) {
  auto kind = reader.peek_kind();
  if (!kind) return fail(std::move(kind).error());
  if (*kind != JsonKind::Null) return false;
  if (auto read = reader.read_null(); !read) return fail(std::move(read).error());
  return true;
}

Status read_optional_text(Decoder& decoder, std::optional<std::string>& out) {
  auto null = take_null(decoder.reader);
  if (!null) return fail(std::move(null).error());
  if (*null) return {};
  return decoder.reader.read_string(out.emplace());
}

Status read_optional_number(Decoder& decoder, std::optional<double>& out) {
  auto null = take_null(decoder.reader);
  if (!null) return fail(std::move(null).error());
  if (*null) return {};
  auto number = decoder.reader.read_number();
  if (!number) return fail(std::move(number).error());
  out = number->as_double();
  return {};
}

// A non-negative integer that fits in 64 bits, written without fraction or
// exponent.
Status read_unsigned(Decoder& decoder, std::uint64_t& out) {
  auto number = decoder.reader.read_number();
  if (!number) return fail(std::move(number).error());
  if (number->kind != JsonNumber::Kind::Unsigned) {
    return failure(decoder.reader, "expected an unsigned 64-bit integer");
  }
  out = number->unsigned_value;
  return {};
}

Status read_texts(Decoder& decoder, std::vector<std::string>& out) {
  JsonReader& reader = decoder.reader;
  if (auto begun = reader.begin_array(); !begun) return begun;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return fail(std::move(more).error());
    if (!*more) return {};
    if (auto read = reader.read_string(out.emplace_back()); !read) return read;
  }
}

// A list of records, gathered at the end of `scratch` and then moved into
// `out` at its final size.
template <class Record, std::size_t N>
Status read_records(Decoder& decoder, std::vector<Record>& out, std::vector<Record>& scratch,
                    const Rules<Record, N>& rules) {
  JsonReader& reader = decoder.reader;
  if (auto begun = reader.begin_array(); !begun) return begun;
  const std::size_t first = scratch.size();
  for (;;) {
    auto more = reader.next_element();
    if (!more) return fail(std::move(more).error());
    if (!*more) break;
    if (auto read = read_record(decoder, scratch.emplace_back(), rules); !read) return read;
  }
  const auto begin = scratch.begin() + static_cast<std::ptrdiff_t>(first);
  out.assign(std::make_move_iterator(begin), std::make_move_iterator(scratch.end()));
  scratch.erase(begin, scratch.end());
  return {};
}

// Field tables, in declaration order (the positional order). `required`
// marks members whose absence is invalid; `omittable` marks the lists that a
// missing member leaves empty, which a positional array may also leave out
// at its end.

constexpr Rules<ProductBranchPrice, 10> kBranchPriceRules = {{
    {"branchId", true, false,
     [](Decoder& d, ProductBranchPrice& o) { return read_text(d, o.branch_id); }},
    {"price", false, false,
     [](Decoder& d, ProductBranchPrice& o) { return read_optional_number(d, o.price); }},
    {"priceWoTax", false, false,
     [](Decoder& d, ProductBranchPrice& o) { return read_optional_number(d, o.price_wo_tax); }},
    {"taxPerc", false, false,
     [](Decoder& d, ProductBranchPrice& o) { return read_optional_number(d, o.tax_perc); }},
    {"unitPrice", false, false,
     [](Decoder& d, ProductBranchPrice& o) { return read_optional_number(d, o.unit_price); }},
    {"promoPrice", false, false,
     [](Decoder& d, ProductBranchPrice& o) { return read_optional_number(d, o.promo_price); }},
    {"promoPriceWoTax", false, false,
     [](Decoder& d, ProductBranchPrice& o) {
       return read_optional_number(d, o.promo_price_wo_tax);
     }},
    {"promoFrom", false, false,
     [](Decoder& d, ProductBranchPrice& o) { return read_optional_text(d, o.promo_from); }},
    {"promoTo", false, false,
     [](Decoder& d, ProductBranchPrice& o) { return read_optional_text(d, o.promo_to); }},
    {"discountPercent", false, false,
     [](Decoder& d, ProductBranchPrice& o) { return read_optional_number(d, o.discount_percent); }},
}};

constexpr Rules<ProductCompany, 2> kCompanyRules = {{
    {"name", true, false, [](Decoder& d, ProductCompany& o) { return read_text(d, o.name); }},
    {"countryCodes", false, true,
     [](Decoder& d, ProductCompany& o) { return read_texts(d, o.country_codes); }},
}};

constexpr Rules<CountrySpecifications, 3> kCountryRules = {{
    {"breeding", false, true,
     [](Decoder& d, CountrySpecifications& o) { return read_texts(d, o.breeding); }},
    {"slaughter", false, true,
     [](Decoder& d, CountrySpecifications& o) { return read_texts(d, o.slaughter); }},
    {"origin", false, true,
     [](Decoder& d, CountrySpecifications& o) { return read_texts(d, o.origin); }},
}};

constexpr Rules<ProductDetails, 11> kDetailsRules = {{
    {"productType", false, false,
     [](Decoder& d, ProductDetails& o) { return read_optional_text(d, o.product_type); }},
    {"productName", true, false,
     [](Decoder& d, ProductDetails& o) { return read_text(d, o.product_name); }},
    {"productDescription", false, false,
     [](Decoder& d, ProductDetails& o) { return read_optional_text(d, o.product_description); }},
    {"unit", false, false,
     [](Decoder& d, ProductDetails& o) { return read_optional_text(d, o.unit); }},
    {"packageSize", false, false,
     [](Decoder& d, ProductDetails& o) { return read_optional_number(d, o.package_size); }},
    {"qualityStandard", false, true,
     [](Decoder& d, ProductDetails& o) { return read_texts(d, o.quality_standard); }},
    {"picture", false, false,
     [](Decoder& d, ProductDetails& o) { return read_optional_text(d, o.picture); }},
    {"manufacturers", false, true,
     [](Decoder& d, ProductDetails& o) {
       return read_records(d, o.manufacturers, d.companies, kCompanyRules);
     }},
    {"distributors", false, true,
     [](Decoder& d, ProductDetails& o) {
       return read_records(d, o.distributors, d.companies, kCompanyRules);
     }},
    {"countrySpecifications", true, false,
     [](Decoder& d, ProductDetails& o) {
       return read_record(d, o.country_specifications, kCountryRules);
     }},
    {"productUrl", false, false,
     [](Decoder& d, ProductDetails& o) { return read_optional_text(d, o.product_url); }},
}};

constexpr Rules<CurrentDayProductPriceItem, 7> kItemRules = {{
    {"productKey", true, false,
     [](Decoder& d, CurrentDayProductPriceItem& o) { return read_text(d, o.product_key); }},
    {"ean", true, false,
     [](Decoder& d, CurrentDayProductPriceItem& o) { return read_text(d, o.ean); }},
    {"internalId", true, false,
     [](Decoder& d, CurrentDayProductPriceItem& o) { return read_text(d, o.internal_id); }},
    {"companyId", true, false,
     [](Decoder& d, CurrentDayProductPriceItem& o) { return read_text(d, o.company_id); }},
    {"reportDate", true, false,
     [](Decoder& d, CurrentDayProductPriceItem& o) { return read_text(d, o.report_date); }},
    {"productDetails", true, false,
     [](Decoder& d, CurrentDayProductPriceItem& o) {
       return read_record(d, o.product_details, kDetailsRules);
     }},
    {"prices", false, true,
     [](Decoder& d, CurrentDayProductPriceItem& o) {
       return read_records(d, o.prices, d.prices, kBranchPriceRules);
     }},
}};

// The items go straight into the page: their list is the one list of the
// page, and gathering it elsewhere first would hold it twice.
Status read_items(Decoder& decoder, std::vector<CurrentDayProductPriceItem>& out) {
  JsonReader& reader = decoder.reader;
  if (auto begun = reader.begin_array(); !begun) return begun;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return fail(std::move(more).error());
    if (!*more) return {};
    if (auto read = read_record(decoder, out.emplace_back(), kItemRules); !read) return read;
  }
}

constexpr Rules<CurrentDayProductPricesPage, 4> kPageRules = {{
    {"page", true, false,
     [](Decoder& d, CurrentDayProductPricesPage& o) { return read_unsigned(d, o.page); }},
    {"size", true, false,
     [](Decoder& d, CurrentDayProductPricesPage& o) { return read_unsigned(d, o.size); }},
    {"count", true, false,
     [](Decoder& d, CurrentDayProductPricesPage& o) { return read_unsigned(d, o.count); }},
    {"content", true, false,
     [](Decoder& d, CurrentDayProductPricesPage& o) { return read_items(d, o.content); }},
}};

}  // namespace

Result<CurrentDayProductPricesPage, json::JsonError> decode_current_day_product_prices_page(
    std::string_view body) {
  Decoder decoder(body);
  CurrentDayProductPricesPage page;
  if (auto read = read_record(decoder, page, kPageRules); !read) {
    return fail(std::move(read).error());
  }
  if (auto finished = decoder.reader.finish(); !finished) {
    return fail(std::move(finished).error());
  }
  return page;
}

}  // namespace valmora::product_api
