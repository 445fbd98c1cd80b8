// libFuzzer entry for the price page decoder: it accepts only JSON, and a
// decoded page written out decodes again to a page written the same way; the
// direct writer and the tree give the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "product_price_value_tree.hpp"
#include "valmora/json/json_parse.hpp"
#include "valmora/json/json_record_writer.hpp"
#include "valmora/json/json_writer.hpp"
#include "valmora/product_api/domain/product_price_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace product_api = valmora::product_api;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto page = product_api::decode_current_day_product_prices_page(body);
  if (!page) return 0;
  // Pages nest only a few levels, so the default depth limit holds.
  if (!valmora::json::parse_json(body)) __builtin_trap();

  std::string written;
  valmora::json::write_record(written, *page);
  if (valmora::json::to_json(product_api::to_json_value(*page)) != written) __builtin_trap();

  auto again = product_api::decode_current_day_product_prices_page(written);
  if (!again || !(*again == *page)) __builtin_trap();
  std::string rewritten;
  valmora::json::write_record(rewritten, *again);
  if (rewritten != written) __builtin_trap();
  return 0;
}
