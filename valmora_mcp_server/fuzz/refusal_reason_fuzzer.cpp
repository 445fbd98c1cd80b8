// libFuzzer entry for the reason read from an error status's body: whatever
// the body and its type, the reason is valid UTF-8 on one line and at most
// kMostReasonCodePoints code points and its "…". The first byte picks the
// Content-Type, the rest is the body.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "valmora/base/utf8.hpp"
#include "valmora/mcp_server/refusal_reason.hpp"

namespace {

constexpr std::array<std::string_view, 6> kContentTypes = {
    "",           "application/json", "application/problem+json", "text/html; charset=utf-8",
    "text/plain", "image/png"};

std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  valmora::ErrorStatusAnswer answer;
  answer.status = 400;
  answer.reason = "Bad Request";
  answer.content_type = kContentTypes[data[0] % kContentTypes.size()];
  answer.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string reason = valmora::mcp_server::refusal_reason(answer);
  if (!valmora::utf8::is_valid(reason)) __builtin_trap();
  if (reason.find_first_of("\r\n") != std::string::npos) __builtin_trap();
  if (code_points(reason) > valmora::mcp_server::kMostReasonCodePoints + 1) __builtin_trap();
  return 0;
}
