#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "valmora/json/json_record_writer.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"

namespace valmora::product_api {

// Room for the text of the page, guessed from above: member names, quotes
// and the longest number forms are counted in full, strings as they stand
// except in prices, which get a fixed allowance (escapes, rare, and unusually
// long price texts may still grow the buffer). Reserving once spares a large
// page the copies and fresh pages of a doubling buffer; room that is never
// written costs address space only.
inline std::size_t page_text_size_hint(const CurrentDayProductPricesPage& page) {
  constexpr std::size_t kPerText = 2;     // the quotes
  constexpr std::size_t kPerPrice = 440;  // one price: 305 for names and numbers, the rest texts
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
    // Prices are most of a page: their texts (a branch id, two dates) fit in
    // the allowance, so the guess needs no pass over the prices themselves.
    size += item.prices.size() * kPerPrice;
  }
  return size;
}

// The page's text appended to `out`, its room reserved first: a page
// written whole, as the benchmarks measure it.
inline void write_page_text(std::string& out, const CurrentDayProductPricesPage& page) {
  out.reserve(out.size() + page_text_size_hint(page));
  json::write_record(out, page);
}

}  // namespace valmora::product_api
