// libFuzzer entry for reading a price page as its body arrives: cut into
// pieces at points the input chooses, the body must end as decoding it
// whole does, with the same page or a failure.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "valmora/product_api/domain/product_price_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace product_api = valmora::product_api;
  // The first byte seeds the piece sizes; the rest is the body.
  if (size == 0) return 0;
  std::uint32_t state = data[0] | 0x100U;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  product_api::CurrentDayProductPricesPageReader reader;
  for (std::size_t at = 0; at < body.size();) {
    // xorshift32: sizes from 1 to 64 bytes, so that cuts fall everywhere.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const std::size_t piece = 1 + state % 64;
    reader.read(body.substr(at, piece));
    at += piece;
  }
  const auto read = reader.finish();
  const auto whole = product_api::decode_current_day_product_prices_page(body);
  if (read.has_value() != whole.has_value()) __builtin_trap();
  if (read && !(*read == *whole)) __builtin_trap();
  return 0;
}
