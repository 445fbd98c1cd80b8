// libFuzzer entry for the vendor-branch decoder: it accepts only JSON, and
// what it accepts decodes the same way again from the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "valmora/json/json_parse.hpp"
#include "valmora/vendor_api/adapters/http/get_vendor_response.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace vendor_api = valmora::vendor_api;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto responses = vendor_api::decode_get_vendor_responses(body);
  if (!responses) return 0;
  if (!valmora::json::parse_json(body)) __builtin_trap();
  auto again = vendor_api::decode_get_vendor_responses(body);
  if (!again || !(*again == *responses)) __builtin_trap();
  const auto vendors = vendor_api::to_vendors(std::move(responses).value());
  if (vendors.size() != again->size()) __builtin_trap();
  return 0;
}
