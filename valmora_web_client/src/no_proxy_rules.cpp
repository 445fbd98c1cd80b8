/*
 * Turns a NO_PROXY list into a match-all flag, address blocks and lower-case domains, then tests
 * hosts against them. Parsing drops a malformed block without rejecting the rest of the list. A
 * host that parses as an address is compared with the blocks alone, any other host with the
 * domains by suffix.
 */
#include "no_proxy_rules.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "valmora/base/ascii.hpp"

namespace valmora::web_client {

namespace {

struct Address {
  bool is_v6 = false;
  // In network order; IPv4 fills the first four and leaves the rest zero.
  std::array<std::uint8_t, 16> bytes{};
};

// An IPv4 address, or an IPv6 address with or without brackets.
std::optional<Address> parse_address(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  // The strict bound leaves room for the terminating NUL that inet_pton needs and a string_view
  // does not promise.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  char buffer[INET6_ADDRSTRLEN] = {};
  text.copy(buffer, text.size());
  Address address;
  if (inet_pton(AF_INET, buffer, address.bytes.data()) == 1) return address;
  if (inet_pton(AF_INET6, buffer, address.bytes.data()) == 1) {
    address.is_v6 = true;
    return address;
  }
  return std::nullopt;
}

bool prefix_equal(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b,
                  unsigned bits) {
  std::size_t i = 0;
  for (; bits >= 8; bits -= 8, ++i) {
    if (a[i] != b[i]) return false;
  }
  // At 128 bits `i` is 16 here, past the end of the arrays.
  if (bits == 0) return true;
  const auto mask = static_cast<std::uint8_t>(0xff << (8 - bits));
  return (a[i] & mask) == (b[i] & mask);
}

}  // namespace

NoProxyRules::NoProxyRules(std::string_view list) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view entry = ascii::trim_blanks(list.substr(0, comma));
    // Without the npos case, `comma + 1` would wrap to 0 and the loop would never end.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") {
      all_ = true;
      continue;
    }

    std::string_view address_text = entry;
    std::optional<unsigned> prefix_bits;
    if (const std::size_t slash = entry.find('/'); slash != std::string_view::npos) {
      unsigned bits = 0;
      const std::string_view digits = entry.substr(slash + 1);
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
      if (error != std::errc() || end != digits.data() + digits.size()) continue;
      address_text = entry.substr(0, slash);
      prefix_bits = bits;
    }
    if (const std::optional<Address> address = parse_address(address_text)) {
      const unsigned max_bits = address->is_v6 ? 128 : 32;
      // A plain address becomes a block of full width, matching only itself.
      const unsigned bits = prefix_bits.value_or(max_bits);
      if (bits > max_bits) continue;
      blocks_.push_back(AddressBlock{address->is_v6, address->bytes, bits});
      continue;
    }
    if (prefix_bits) continue;  // a block whose address does not parse

    std::string_view domain = entry;
    if (domain.substr(0, 2) == "*.") domain.remove_prefix(2);
    while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    if (!domain.empty()) domains_.push_back(ascii::to_lower(domain));
  }
}

bool NoProxyRules::matches(std::string_view host) const {
  if (all_) return true;
  if (host.empty()) return false;
  if (const std::optional<Address> address = parse_address(host)) {
    // An address is never a subdomain: only the blocks can match it.
    return std::ranges::any_of(blocks_, [&](const AddressBlock& block) {
      return block.is_v6 == address->is_v6 &&
             prefix_equal(block.bytes, address->bytes, block.prefix_bits);
    });
  }
  return std::ranges::any_of(domains_, [host](const std::string& domain) {
    if (host.size() < domain.size()) return false;
    if (host.substr(host.size() - domain.size()) != domain) return false;
    // The suffix must begin at a label boundary: "example.com" matches "a.example.com" but not
    // "notexample.com".
    return host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.';
  });
}

}  // namespace valmora::web_client
