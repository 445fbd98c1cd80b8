#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace valmora::web_client {

// The hosts that a NO_PROXY list sends around the proxy. Entries are
// separated by commas and may be padded with blanks: "*" matches every host;
// an IP address, or an address block such as 10.0.0.0/8 or [fd00::]/8,
// matches the addresses in it; any other entry is a domain that matches
// itself and its subdomains (a leading "." or "*." changes nothing).
class NoProxyRules {
 public:
  NoProxyRules() = default;
  explicit NoProxyRules(std::string_view list);

  // `host` is a serialized URL host: a lower-case domain, an IPv4 address or
  // a bracketed IPv6 address.
  bool matches(std::string_view host) const;

 private:
  struct AddressBlock {
    bool is_v6 = false;
    std::array<std::uint8_t, 16> bytes{};
    unsigned prefix_bits = 0;
  };

  bool all_ = false;
  std::vector<std::string> domains_;
  std::vector<AddressBlock> blocks_;
};

}  // namespace valmora::web_client
