// Resolution of endpoint paths against a configured base URL, and adding
// form-urlencoded query pairs to the result: what the web client and the
// price sources build every request URL from.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "valmora/url/url.hpp"

namespace valmora::url {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct ResolveCase {
  std::string base;
  std::string reference;
  std::optional<std::string> expected;  // nullopt: resolution fails
};

TEST(UrlResolve, EndpointPathsAgainstBase) {
  const std::vector<ResolveCase> cases = {
      {"https://api.example.com/", "api/version", "https://api.example.com/api/version"},
      {"https://api.example.com", "api/version", "https://api.example.com/api/version"},
      {"https://api.example.com/data/", "api/version", "https://api.example.com/data/api/version"},
      {"https://api.example.com/data", "api/version", "https://api.example.com/api/version"},
      {"https://api.example.com/data/", "/api/version", "https://api.example.com/api/version"},
      {"https://api.example.com/data/?q=1#f", "/api/version",
       "https://api.example.com/api/version"},
      {"https://api.example.com/data/?q=1#f", "api/version",
       "https://api.example.com/data/api/version"},
      {"https://api.example.com/data/", "http://other.example:8080/x",
       "http://other.example:8080/x"},
      {"https://api.example.com/data/", "//other.example/x", "https://other.example/x"},
      {"https://api.example.com/data/", "api/version?lang=en",
       "https://api.example.com/data/api/version?lang=en"},
      {"https://api.example.com/data/?q=1#frag", "", "https://api.example.com/data/?q=1"},
      {"https://api.example.com/data/", "../up", "https://api.example.com/up"},
      {"https://api.example.com/data/", "./api/./x/../version",
       "https://api.example.com/data/api/version"},
      {"https://api.example.com/a/b/", "../../../../x", "https://api.example.com/x"},
      {"https://user:secret@api.example.com:8443/v1/", "prices",
       "https://user:secret@api.example.com:8443/v1/prices"},
      {"https://api.example.com/", "api/product prices",
       "https://api.example.com/api/product%20prices"},
      {"https://api.example.com/", "api/caf\xC3\xA9", "https://api.example.com/api/caf%C3%A9"},
      {"https://api.example.com/", "\\api\\version", "https://api.example.com/api/version"},
      {"https://api.example.com/", "  api/version\n", "https://api.example.com/api/version"},
      {"https://api.example.com/", "http://", std::nullopt},
      {"https://api.example.com/", "http://exa mple.com/", std::nullopt},
      {"https://api.example.com/", "https://example.com:99999/", std::nullopt},
      {"mailto:prices@example.com", "api/version", std::nullopt},
      {"mailto:prices@example.com", "/api/version", std::nullopt},
      {"mailto:prices@example.com", "", std::nullopt},
      {"mailto:prices@example.com", "#top", "mailto:prices@example.com#top"},
      {"mailto:prices@example.com", "https://example.com/x", "https://example.com/x"},
      {"file:///srv/data/", "api/version", "file:///srv/data/api/version"},
      {"sc://host/a/b", "c", "sc://host/a/c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("base \"" + c.base + "\" reference \"" + c.reference + "\"");
    const auto base = Url::parse(c.base);
    ASSERT_TRUE(base.has_value());
    const auto resolved = Url::parse(c.reference, &*base);
    if (!c.expected) {
      EXPECT_FALSE(resolved.has_value()) << resolved->href();
      continue;
    }
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->href(), *c.expected);
  }
}

TEST(UrlResolve, RelativeReferenceWithoutBaseFails) {
  EXPECT_FALSE(Url::parse("api/version").has_value());
  EXPECT_FALSE(Url::parse("/api/version").has_value());
  EXPECT_FALSE(Url::parse("").has_value());
}

struct AppendCase {
  std::string url;
  Pairs pairs;
  std::string expected;
};

TEST(UrlAppendQueryPairs, AppendsEncodedPairs) {
  const std::vector<AppendCase> cases = {
      {"https://api.example.com/api/product-prices/current-day",
       {{"branchIds", "12,34"}, {"sortOrder", "asc"}, {"page", "0"}, {"size", "20"}},
       "https://api.example.com/api/product-prices/current-day"
       "?branchIds=12%2C34&sortOrder=asc&page=0&size=20"},
      {"https://h.example/p?lang=en", {{"page", "1"}}, "https://h.example/p?lang=en&page=1"},
      {"https://h.example/p?", {{"page", "1"}}, "https://h.example/p?page=1"},
      {"https://h.example/p#frag", {{"a", "b"}}, "https://h.example/p?a=b#frag"},
      {"https://h.example/p?x=1#frag", {{"a", "b"}}, "https://h.example/p?x=1&a=b#frag"},
      {"https://h.example/p?x=1#frag", {}, "https://h.example/p?x=1#frag"},
      {"https://h.example/p", {}, "https://h.example/p"},
      {"https://h.example/p", {{"order by", "a&b"}}, "https://h.example/p?order+by=a%26b"},
      {"https://h.example/p",
       {{"q", "caf\xC3\xA9 \xE2\x82\xAC"}},
       "https://h.example/p?q=caf%C3%A9+%E2%82%AC"},
      {"https://h.example/p", {{"", ""}, {"k", ""}}, "https://h.example/p?=&k="},
      {"https://h.example/p",
       {{"a=b", "c+d/e?f#g"}},
       "https://h.example/p?a%3Db=c%2Bd%2Fe%3Ff%23g"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto url = Url::parse(c.url);
    ASSERT_TRUE(url.has_value());
    url->append_query_pairs(c.pairs);
    EXPECT_EQ(url->href(), c.expected);
    // The components stay in step with the href.
    const auto again = Url::parse(url->href());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*url, *again);
  }
}

TEST(UrlAppendQueryPairs, ComponentsFollowTheNewQuery) {
  auto url = Url::parse("https://h.example/p#frag");
  ASSERT_TRUE(url.has_value());
  const Pairs first = {{"a", "1"}};
  const Pairs second = {{"b", "2 3"}};
  url->append_query_pairs(first);
  url->append_query_pairs(second);
  EXPECT_EQ(url->query(), "a=1&b=2+3");
  EXPECT_EQ(url->fragment(), "frag");
  EXPECT_EQ(url->path(), "/p");
  EXPECT_EQ(url->href(), "https://h.example/p?a=1&b=2+3#frag");
}

}  // namespace
}  // namespace valmora::url
