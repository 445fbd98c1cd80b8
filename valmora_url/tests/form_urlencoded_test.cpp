/*
 * Checks form_urlencode against a table of ordered name and value pairs, comparing the whole
 * output text: the separators, the space written as "+", and other bytes as "%" with two
 * upper-case hex digits.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "valmora/url/url.hpp"

namespace valmora::url {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(FormUrlencode, EncodesEveryByteOutsideTheSafeSet) {
  // The value that starts with a zero byte is built with its length, 3, because std::string would
  // otherwise stop at that byte.
  const std::vector<std::pair<Pairs, std::string>> cases = {
      {{}, ""},
      {{{"a", "b"}}, "a=b"},
      {{{"a", "b"}, {"c", "d"}}, "a=b&c=d"},
      {{{"", ""}}, "="},
      {{{"branchIds", "12,34"}}, "branchIds=12%2C34"},
      {{{"q", "a b"}}, "q=a+b"},
      {{{"q", "a&b=c"}}, "q=a%26b%3Dc"},
      {{{"q", "a+b"}}, "q=a%2Bb"},
      {{{"AZaz09", "*-._"}}, "AZaz09=*-._"},
      {{{"q", "!'()~"}}, "q=%21%27%28%29%7E"},
      {{{"q", "%/?#[]@:;$"}}, "q=%25%2F%3F%23%5B%5D%40%3A%3B%24"},
      {{{"q", std::string("\0\t\x7F", 3)}}, "q=%00%09%7F"},
      {{{"caf\xC3\xA9", "\xE2\x82\xAC"}}, "caf%C3%A9=%E2%82%AC"},
      // Bytes are encoded as they are, valid UTF-8 or not.
      {{{"q", "\xFF"}}, "q=%FF"},
  };
  for (const auto& [pairs, expected] : cases) {
    EXPECT_EQ(form_urlencode(pairs), expected);
  }
}

}  // namespace
}  // namespace valmora::url
