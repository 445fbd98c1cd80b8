#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"

namespace valmora::product_api {

namespace {

// Writes the same text as the JSON value of the page would give, member by
// member in ascending byte order of the names, without building the tree.

// Punctuation and quoted member names, appended as they stand.
void raw(std::string& out, std::string_view punctuation_and_names) { out += punctuation_and_names; }

void text(std::string& out, const std::string& value) { json::write_json_string(out, value); }

void optional_text(std::string& out, const std::optional<std::string>& value) {
  if (value) {
    json::write_json_string(out, *value);
  } else {
    out += "null";
  }
}

void optional_number(std::string& out, const std::optional<double>& value) {
  if (value) {
    json::write_json_double(out, *value);
  } else {
    out += "null";
  }
}

void unsigned_number(std::string& out, std::uint64_t value) {
  char digits[20];
  auto* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void texts(std::string& out, const std::vector<std::string>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    json::write_json_string(out, values[i]);
  }
  out += ']';
}

void branch_price(std::string& out, const ProductBranchPrice& price) {
  raw(out, "{\"branchId\":");
  text(out, price.branch_id);
  raw(out, ",\"discountPercent\":");
  optional_number(out, price.discount_percent);
  raw(out, ",\"price\":");
  optional_number(out, price.price);
  raw(out, ",\"priceWoTax\":");
  optional_number(out, price.price_wo_tax);
  raw(out, ",\"promoFrom\":");
  optional_text(out, price.promo_from);
  raw(out, ",\"promoPrice\":");
  optional_number(out, price.promo_price);
  raw(out, ",\"promoPriceWoTax\":");
  optional_number(out, price.promo_price_wo_tax);
  raw(out, ",\"promoTo\":");
  optional_text(out, price.promo_to);
  raw(out, ",\"taxPerc\":");
  optional_number(out, price.tax_perc);
  raw(out, ",\"unitPrice\":");
  optional_number(out, price.unit_price);
  out += '}';
}

void companies(std::string& out, const std::vector<ProductCompany>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    raw(out, "{\"countryCodes\":");
    texts(out, values[i].country_codes);
    raw(out, ",\"name\":");
    text(out, values[i].name);
    out += '}';
  }
  out += ']';
}

void details(std::string& out, const ProductDetails& value) {
  raw(out, "{\"countrySpecifications\":{\"breeding\":");
  texts(out, value.country_specifications.breeding);
  raw(out, ",\"origin\":");
  texts(out, value.country_specifications.origin);
  raw(out, ",\"slaughter\":");
  texts(out, value.country_specifications.slaughter);
  raw(out, "},\"distributors\":");
  companies(out, value.distributors);
  raw(out, ",\"manufacturers\":");
  companies(out, value.manufacturers);
  raw(out, ",\"packageSize\":");
  optional_number(out, value.package_size);
  raw(out, ",\"picture\":");
  optional_text(out, value.picture);
  raw(out, ",\"productDescription\":");
  optional_text(out, value.product_description);
  raw(out, ",\"productName\":");
  text(out, value.product_name);
  raw(out, ",\"productType\":");
  optional_text(out, value.product_type);
  raw(out, ",\"productUrl\":");
  optional_text(out, value.product_url);
  raw(out, ",\"qualityStandard\":");
  texts(out, value.quality_standard);
  raw(out, ",\"unit\":");
  optional_text(out, value.unit);
  out += '}';
}

void item(std::string& out, const CurrentDayProductPriceItem& value) {
  raw(out, "{\"companyId\":");
  text(out, value.company_id);
  raw(out, ",\"ean\":");
  text(out, value.ean);
  raw(out, ",\"internalId\":");
  text(out, value.internal_id);
  raw(out, ",\"prices\":[");
  for (std::size_t i = 0; i < value.prices.size(); ++i) {
    if (i > 0) out += ',';
    branch_price(out, value.prices[i]);
  }
  raw(out, "],\"productDetails\":");
  details(out, value.product_details);
  raw(out, ",\"productKey\":");
  text(out, value.product_key);
  raw(out, ",\"reportDate\":");
  text(out, value.report_date);
  out += '}';
}

// Room for the text of the page, guessed from above: member names, quotes
// and the longest number forms are counted in full, strings as they stand
// (escapes, rare, may still grow the buffer). Reserving once spares a large
// page the copies and fresh pages of a doubling buffer; room that is never
// written costs address space only.
std::size_t size_hint(const CurrentDayProductPricesPage& page) {
  constexpr std::size_t kPerText = 2;     // the quotes
  constexpr std::size_t kPerPrice = 400;  // names, numbers and nulls of one price
  constexpr std::size_t kPerItem = 600;   // names and punctuation of an item
  constexpr std::size_t kPerOptionalText = 4 + kPerText;
  const auto texts_size = [](const std::vector<std::string>& values) {
    std::size_t size = 2;
    for (const std::string& value : values) size += value.size() + kPerText + 1;
    return size;
  };
  std::size_t size = 100;
  for (const CurrentDayProductPriceItem& item : page.content) {
    const ProductDetails& details = item.product_details;
    size += kPerItem + item.company_id.size() + item.ean.size() + item.internal_id.size() +
            item.product_key.size() + item.report_date.size() + details.product_name.size();
    for (const auto* text : {&details.product_type, &details.product_description, &details.unit,
                             &details.picture, &details.product_url}) {
      size += kPerOptionalText + (*text ? (*text)->size() : 0);
    }
    size += texts_size(details.quality_standard) +
            texts_size(details.country_specifications.breeding) +
            texts_size(details.country_specifications.slaughter) +
            texts_size(details.country_specifications.origin);
    for (const auto* companies : {&details.manufacturers, &details.distributors}) {
      for (const ProductCompany& company : *companies) {
        size += 40 + company.name.size() + texts_size(company.country_codes);
      }
    }
    for (const ProductBranchPrice& price : item.prices) {
      size += kPerPrice + price.branch_id.size() +
              (price.promo_from ? price.promo_from->size() : 0) +
              (price.promo_to ? price.promo_to->size() : 0);
    }
  }
  return size;
}

}  // namespace

void write_json(std::string& out, const CurrentDayProductPricesPage& page) {
  out.reserve(out.size() + size_hint(page));
  raw(out, "{\"content\":[");
  for (std::size_t i = 0; i < page.content.size(); ++i) {
    if (i > 0) out += ',';
    item(out, page.content[i]);
  }
  raw(out, "],\"count\":");
  unsigned_number(out, page.count);
  raw(out, ",\"page\":");
  unsigned_number(out, page.page);
  raw(out, ",\"size\":");
  unsigned_number(out, page.size);
  out += '}';
}

}  // namespace valmora::product_api
