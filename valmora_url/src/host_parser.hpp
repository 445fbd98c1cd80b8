#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace valmora::url::detail {

// Parses the host text of a URL and returns the serialized host: a lower-case
// ASCII domain, a dotted IPv4 address, "[...]" for IPv6, or an opaque host
// (`is_opaque`, for URLs of non-special schemes). nullopt on failure.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

// Forbidden host code points (ASCII only; every other code point is allowed).
bool is_forbidden_host_code_point(unsigned char c) noexcept;

// Forbidden domain code points: the host ones plus C0 controls, "%" and DEL.
bool is_forbidden_domain_code_point(unsigned char c) noexcept;

}  // namespace valmora::url::detail
