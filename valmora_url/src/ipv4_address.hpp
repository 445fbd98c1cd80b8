#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::url::detail {

// Whether the last dotted part of an ASCII domain is a number (decimal,
// octal or hex), which makes the host an IPv4 address or a failure.
bool ends_in_a_number(std::string_view input);

// Parses one to four dotted numbers, the last filling the remaining bytes.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);

std::string serialize_ipv4(std::uint32_t address);

}  // namespace valmora::url::detail
