/*
 * Turns host text into its serialized form or rejects it. parse_host tries the bracketed IPv6 form
 * first, then the opaque form, and sends what is left through percent-decoding and domain-to-ASCII
 * before it checks for IPv4.
 */
#include "host_parser.hpp"

#include <cstddef>

#include "idna.hpp"
#include "ipv4_address.hpp"
#include "ipv6_address.hpp"
#include "percent_encoding.hpp"
#include "valmora/base/utf8.hpp"

namespace valmora::url::detail {
namespace {

std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::string out;
  out.reserve(input.size());
  // "%" is neither forbidden nor in this set, so escapes already in the input stay as written.
  append_percent_encoded(out, input, EncodeSet::C0Control);
  return out;
}

}  // namespace

bool is_forbidden_host_code_point(unsigned char c) noexcept {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) noexcept {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);
  // Decoding comes before the domain checks, so an escaped forbidden character such as "%2F" is
  // still rejected.
  std::string decoded = percent_decode(input);
  if (!utf8::is_valid(decoded)) decoded = utf8::replace_invalid(decoded);
  auto ascii = domain_to_ascii(decoded);
  if (!ascii) return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    const auto address = parse_ipv4(*ascii);
    if (!address) return std::nullopt;
    return serialize_ipv4(*address);
  }
  return ascii;
}

}  // namespace valmora::url::detail
