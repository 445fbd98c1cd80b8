// libFuzzer entry for the version decoder: it accepts only JSON, and the
// version it reads is the string the text holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "valmora/json/json_parse.hpp"
#include "valmora/version_api/adapters/http/version_response.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto response = valmora::version_api::decode_version_response(body);
  if (!response) return 0;
  auto value = valmora::json::parse_json(body);
  if (!value) __builtin_trap();
  // An object with the member "version", or an array of that one string.
  const valmora::json::JsonValue* version = nullptr;
  if (value->is_object()) {
    version = value->as_object().find("version");
  } else if (value->is_array() && value->as_array().size() == 1) {
    version = &value->as_array().front();
  }
  if (version == nullptr || !version->is_string() || version->as_string() != response->value) {
    __builtin_trap();
  }
  return 0;
}
