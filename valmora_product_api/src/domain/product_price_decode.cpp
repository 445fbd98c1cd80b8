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
using json::JsonNumber;
using json::JsonReader;
using record_reader::failed;
using record_reader::read_record;
using record_reader::succeeded;

// The reader, the first error, and scratch lists in which the elements of
// record lists are gathered, so that each list in a record is allocated once
// at its final size instead of growing (the prices make up most of a page).
struct Decoder {
  explicit Decoder(std::string_view body) : reader(body) {}

  JsonReader reader;
  JsonError error;
  std::vector<ProductBranchPrice> prices;
  std::vector<ProductCompany> companies;
};

template <class Record, std::size_t N>
using Rules = record_reader::FieldRules<Decoder, Record, N>;

// Value readers by field type. A null is refused by every reader except the
// optional ones, where it stands for absence.

bool read_text(Decoder& decoder, std::string& out) {
  return succeeded(decoder, decoder.reader.read_string(out));
}

bool read_optional_text(Decoder& decoder, std::optional<std::string>& out) {
  return decoder.reader.take_null() ||
         succeeded(decoder, decoder.reader.read_string(out.emplace()));
}

bool read_optional_number(Decoder& decoder, std::optional<double>& out) {
  if (decoder.reader.take_null()) return true;
  auto number = decoder.reader.read_double();
  if (!number) return succeeded(decoder, std::move(number));
  out = *number;
  return true;
}

// A non-negative integer that fits in 64 bits, written without fraction or
// exponent.
bool read_unsigned(Decoder& decoder, std::uint64_t& out) {
  auto number = decoder.reader.read_number();
  if (!number) return succeeded(decoder, std::move(number));
  if (number->kind != JsonNumber::Kind::Unsigned) {
    return failed(decoder, "expected an unsigned 64-bit integer");
  }
  out = number->unsigned_value;
  return true;
}

bool read_texts(Decoder& decoder, std::vector<std::string>& out) {
  JsonReader& reader = decoder.reader;
  if (!succeeded(decoder, reader.begin_array())) return false;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return succeeded(decoder, std::move(more));
    if (!*more) return true;
    if (!read_text(decoder, out.emplace_back())) return false;
  }
}

// A list of records, gathered at the end of `scratch` and then moved into
// `out` at its final size.
template <class Record, std::size_t N>
bool read_records(Decoder& decoder, std::vector<Record>& out, std::vector<Record>& scratch,
                  const Rules<Record, N>& rules) {
  JsonReader& reader = decoder.reader;
  if (!succeeded(decoder, reader.begin_array())) return false;
  const std::size_t first = scratch.size();
  for (;;) {
    auto more = reader.next_element();
    if (!more) return succeeded(decoder, std::move(more));
    if (!*more) break;
    if (!read_record(decoder, scratch.emplace_back(), rules)) return false;
  }
  const auto begin = scratch.begin() + static_cast<std::ptrdiff_t>(first);
  out.assign(std::make_move_iterator(begin), std::make_move_iterator(scratch.end()));
  scratch.erase(begin, scratch.end());
  return true;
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
bool read_items(Decoder& decoder, std::vector<CurrentDayProductPriceItem>& out) {
  JsonReader& reader = decoder.reader;
  if (!succeeded(decoder, reader.begin_array())) return false;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return succeeded(decoder, std::move(more));
    if (!*more) return true;
    if (!read_record(decoder, out.emplace_back(), kItemRules)) return false;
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
  if (!read_record(decoder, page, kPageRules) || !succeeded(decoder, decoder.reader.finish())) {
    return fail(std::move(decoder.error));
  }
  return page;
}

}  // namespace valmora::product_api
