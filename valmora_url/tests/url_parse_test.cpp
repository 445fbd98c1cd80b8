// Parsing absolute URLs: what each accessor shows, and the inputs that must
// be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "valmora/url/url.hpp"

namespace valmora::url {
namespace {

struct ComponentsCase {
  std::string input;
  std::string href;
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // nullopt: the URL has no host
  std::optional<std::uint16_t> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

TEST(UrlParse, Components) {
  using std::nullopt;
  const std::vector<ComponentsCase> cases = {
      {"HTTPS://API.Example.COM", "https://api.example.com/", "https", "", "", "api.example.com",
       nullopt, "/", nullopt, nullopt},
      {"https://u:p@h.example:8443/a/b?x=1#y", "https://u:p@h.example:8443/a/b?x=1#y", "https", "u",
       "p", "h.example", 8443, "/a/b", "x=1", "y"},
      {"http://h.example:80/", "http://h.example/", "http", "", "", "h.example", nullopt, "/",
       nullopt, nullopt},
      {"https://h.example:443/", "https://h.example/", "https", "", "", "h.example", nullopt, "/",
       nullopt, nullopt},
      {"https://h.example:80/", "https://h.example:80/", "https", "", "", "h.example", 80, "/",
       nullopt, nullopt},
      {"ws://h:00080/", "ws://h/", "ws", "", "", "h", nullopt, "/", nullopt, nullopt},
      {"http://h.example/?#", "http://h.example/?#", "http", "", "", "h.example", nullopt, "/", "",
       ""},
      {"http://user@h/", "http://user@h/", "http", "user", "", "h", nullopt, "/", nullopt, nullopt},
      {"http://:pass@h/", "http://:pass@h/", "http", "", "pass", "h", nullopt, "/", nullopt,
       nullopt},
      {"http://a b:c@d@h/", "http://a%20b:c%40d@h/", "http", "a%20b", "c%40d", "h", nullopt, "/",
       nullopt, nullopt},
      {"http://h/a/./b/../c/%2e%2E/d", "http://h/a/d", "http", "", "", "h", nullopt, "/a/d",
       nullopt, nullopt},
      {"http://h/a b\"<>`{}^|?q 'x\"#f `<",
       "http://h/a%20b%22%3C%3E%60%7B%7D%5E|?q%20%27x%22#f%20%60%3C", "http", "", "", "h", nullopt,
       "/a%20b%22%3C%3E%60%7B%7D%5E|", "q%20%27x%22", "f%20%60%3C"},
      {"sc://h/?q 'x", "sc://h/?q%20'x", "sc", "", "", "h", nullopt, "/", "q%20'x", nullopt},
      {"http://h/caf\xC3\xA9?\xE2\x82\xAC", "http://h/caf%C3%A9?%E2%82%AC", "http", "", "", "h",
       nullopt, "/caf%C3%A9", "%E2%82%AC", nullopt},
      {"http://0x7f.1/", "http://127.0.0.1/", "http", "", "", "127.0.0.1", nullopt, "/", nullopt,
       nullopt},
      {"http://2130706433/", "http://127.0.0.1/", "http", "", "", "127.0.0.1", nullopt, "/",
       nullopt, nullopt},
      {"http://0300.0250.0.1./", "http://192.168.0.1/", "http", "", "", "192.168.0.1", nullopt, "/",
       nullopt, nullopt},
      {"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/", "http", "", "", "[::1]", 8080, "/",
       nullopt, nullopt},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/", "http", "", "", "[1:0:0:2::3]", nullopt,
       "/", nullopt, nullopt},
      {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/", "http", "", "", "[::ffff:c0a8:1]",
       nullopt, "/", nullopt, nullopt},
      {"http://EXAMPLE.xn--p1ai/", "http://example.xn--p1ai/", "http", "", "", "example.xn--p1ai",
       nullopt, "/", nullopt, nullopt},
      {"http://b\xC3\xBC"
       "cher.example/",
       "http://xn--bcher-kva.example/", "http", "", "", "xn--bcher-kva.example", nullopt, "/",
       nullopt, nullopt},
      {"http://%62%C3%BCcher.example/", "http://xn--bcher-kva.example/", "http", "", "",
       "xn--bcher-kva.example", nullopt, "/", nullopt, nullopt},
      {"mailto:Prices@Example.com", "mailto:Prices@Example.com", "mailto", "", "", nullopt, nullopt,
       "Prices@Example.com", nullopt, nullopt},
      {"data:text/plain,a b ?q", "data:text/plain,a b%20?q", "data", "", "", nullopt, nullopt,
       "text/plain,a b%20", "q", nullopt},
      {"sc://H%41st/p", "sc://H%41st/p", "sc", "", "", "H%41st", nullopt, "/p", nullopt, nullopt},
      {"sc:///p", "sc:///p", "sc", "", "", "", nullopt, "/p", nullopt, nullopt},
      {"sc:/p", "sc:/p", "sc", "", "", nullopt, nullopt, "/p", nullopt, nullopt},
      {"sc:/.//p", "sc:/.//p", "sc", "", "", nullopt, nullopt, "//p", nullopt, nullopt},
      {"file:///C:/x/../..", "file:///C:/", "file", "", "", "", nullopt, "/C:/", nullopt, nullopt},
      {"file://localhost/etc/hosts", "file:///etc/hosts", "file", "", "", "", nullopt, "/etc/hosts",
       nullopt, nullopt},
      {"file:c|\\x", "file:///c:/x", "file", "", "", "", nullopt, "/c:/x", nullopt, nullopt},
      {"  \t http://h/\na\tb\r  ", "http://h/ab", "http", "", "", "h", nullopt, "/ab", nullopt,
       nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), c.href);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->username(), c.username);
    EXPECT_EQ(url->password(), c.password);
    EXPECT_EQ(url->has_host(), c.host.has_value());
    EXPECT_EQ(url->host(), c.host.value_or(""));
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
  }
}

TEST(UrlParse, Refused) {
  const std::vector<std::string> inputs = {
      "",
      "api/version",
      "//h.example/",
      "http://",
      "https://:443/",
      "http://user@/",
      "http://h:65536/",
      "http://h:8a/",
      "http://exa mple/",
      "http://h<e/",
      "http://h%00/",
      "http://h%25/",
      "http://[::1/",
      "http://[1::2::3]/",
      "http://[::1.2.3]/",
      "http://1.2.3.256/",
      "http://0x100000000/",
      "http://1.2.3.4.5/",
      "http://foo.09/",
      "sc://h<st/",
      "file://h%00/",
      "http://\xC2\xAD/",  // a soft hyphen alone maps to nothing
      "1http://h/",
  };
  for (const auto& input : inputs) {
    EXPECT_FALSE(Url::parse(input).has_value()) << "\"" << input << "\"";
  }
}

// Once one label is right-to-left, every label of the domain must pass the
// bidi rule, however many labels lie between them.
TEST(UrlParse, BidiRuleSpansLongDomains) {
  std::string middle;
  for (int i = 0; i < 1000; ++i) middle += "b.";
  const std::string hebrew = "\xD7\x90";  // U+05D0, right-to-left
  EXPECT_FALSE(Url::parse("http://0a." + hebrew + "/").has_value());
  EXPECT_FALSE(Url::parse("http://0a." + middle + hebrew + "/").has_value());
  EXPECT_FALSE(Url::parse("http://" + hebrew + "." + middle + "0a/").has_value());
  EXPECT_FALSE(Url::parse("http://" + hebrew + "." + middle + "\xC3\xA9.0a/").has_value());
  const auto ltr = Url::parse("http://0a." + middle + "\xC3\xA9/");
  ASSERT_TRUE(ltr.has_value());
  EXPECT_EQ(ltr->host(), "0a." + middle + "xn--9ca");
  const auto rtl = Url::parse("http://" + hebrew + "." + middle + "\xC3\xA9/");
  ASSERT_TRUE(rtl.has_value());
  EXPECT_EQ(rtl->host(), "xn--4db." + middle + "xn--9ca");
}

TEST(UrlParse, Accessors) {
  const auto http = Url::parse("http://h/");
  const auto file = Url::parse("file:///x");
  const auto opaque = Url::parse("mailto:a@b");
  const auto path_only = Url::parse("sc:/x");
  ASSERT_TRUE(http && file && opaque && path_only);
  EXPECT_TRUE(http->is_special());
  EXPECT_TRUE(file->is_special());
  EXPECT_FALSE(opaque->is_special());
  EXPECT_TRUE(file->has_host());
  EXPECT_EQ(file->host(), "");
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_FALSE(path_only->has_opaque_path());
  EXPECT_FALSE(path_only->has_host());
  EXPECT_FALSE(http->has_opaque_path());
}

TEST(UrlParse, InvalidUtf8BecomesReplacementCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://h/\xFF", "http://h/%EF%BF%BD"},
      {"http://h/?\xC3", "http://h/?%EF%BF%BD"},
      {"http://h/#a\x80z", "http://h/#a%EF%BF%BDz"},
      // An overlong form and an encoded surrogate: one U+FFFD per bad byte.
      {"http://h/\xC0\xAF", "http://h/%EF%BF%BD%EF%BF%BD"},
      {"http://h/\xED\xA0\x80", "http://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      // A truncated sequence is one U+FFFD.
      {"http://h/\xF0\x9F\x98/", "http://h/%EF%BF%BD/"},
      {"sc:\xFE", "sc:%EF%BF%BD"},
      {"http://u\xFF@h/", "http://u%EF%BF%BD@h/"},
  };
  for (const auto& [input, href] : cases) {
    const auto url = Url::parse(input);
    ASSERT_TRUE(url.has_value()) << href;
    EXPECT_EQ(url->href(), href);
  }
  // U+FFFD cannot be part of a domain.
  EXPECT_FALSE(Url::parse("http://h\xFF.example/").has_value());
  EXPECT_FALSE(Url::parse("http://h%FF.example/").has_value());
}

TEST(UrlRedacted, HidesOnlyANonEmptyPassword) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://user:secret@h.example/p?q#f", "https://user:***@h.example/p?q#f"},
      {"https://:secret@h.example/", "https://:***@h.example/"},
      {"http://user@h.example/", "http://user@h.example/"},
      {"http://user:@h.example/", "http://user@h.example/"},
      {"https://h.example/a:b@c", "https://h.example/a:b@c"},
      {"sc://u:p@h", "sc://u:***@h"},
  };
  for (const auto& [input, expected] : cases) {
    const auto url = Url::parse(input);
    ASSERT_TRUE(url.has_value()) << input;
    EXPECT_EQ(url->redacted(), expected);
  }
}

}  // namespace
}  // namespace valmora::url
