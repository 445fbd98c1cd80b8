/*
 * Tells whether a text may stand as a header name or a header value, judging each byte on its own.
 */
#include "header_rules.hpp"

#include <algorithm>

#include "valmora/base/ascii.hpp"

namespace valmora::web_client {

bool is_valid_header_name(std::string_view name) {
  static constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";
  // all_of holds for an empty range, so the empty name needs its own test.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return ascii::is_alphanumeric(c) || kTokenSymbols.find(c) != std::string_view::npos;
  });
}

bool is_valid_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](char c) {
    // char may be signed: without the cast a byte such as 0xE9 would be negative, compare below
    // 0x20 and be refused.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

}  // namespace valmora::web_client
