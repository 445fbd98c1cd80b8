#include "no_proxy_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace valmora::web_client {
namespace {

TEST(NoProxyRulesTest, MatchesDomainsAddressesAndBlocks) {
  struct Case {
    std::string list;
    std::string host;  // as a URL serializes it
    bool direct;
  };
  const std::vector<Case> cases = {
      {"*", "api.example.com", true},
      {"", "api.example.com", false},
      {"example.com", "example.com", true},
      {"example.com", "api.example.com", true},
      {".example.com", "api.example.com", true},
      {"*.example.com", "example.com", true},
      {"example.com", "badexample.com", false},
      {"api.example.com", "example.com", false},
      {"Example.COM", "api.example.com", true},
      {" other.org ,\texample.com ", "api.example.com", true},
      {",,", "api.example.com", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.2", false},
      {"127.0.0.0/8", "127.200.0.1", true},
      {"10.0.0.0/8", "127.0.0.1", false},
      {"0.0.0.0/0", "192.0.2.1", true},
      {"::1", "[::1]", true},
      {"[::1]", "[::1]", true},
      {"fd00::/8", "[fd12::1]", true},
      {"fd00::/8", "[fe80::1]", false},
      {"127.0.0.1/33", "127.0.0.1", false},  // not a block
      {"0.1", "127.0.0.1", false},           // an address is never a subdomain
      {"localhost", "127.0.0.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoProxyRules(c.list).matches(c.host), c.direct) << c.list << " / " << c.host;
  }
}

}  // namespace
}  // namespace valmora::web_client
