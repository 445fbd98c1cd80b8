#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Parses the text between "[" and "]" of a URL host.
std::optional<Ipv6Address> parse_ipv6(std::string_view input);

// "[...]" with lower-case hex pieces and the first longest run of two or
// more zero pieces written as "::".
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace valmora::url::detail
