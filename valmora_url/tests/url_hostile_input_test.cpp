// Hostile input: huge and random byte strings must give a URL or a failure,
// never a crash, and their work must stay linear in their length (a
// quadratic step would make these cases run for minutes).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "valmora/url/url.hpp"

namespace valmora::url {
namespace {

std::string repeat(std::string_view part, std::size_t count) {
  std::string out;
  out.reserve(part.size() * count);
  for (std::size_t i = 0; i < count; ++i) out.append(part);
  return out;
}

TEST(UrlHostileInput, HugeInputs) {
  const auto base = Url::parse("http://h.example/a/b/c");
  ASSERT_TRUE(base.has_value());
  struct Case {
    std::string name;
    std::string input;
    bool with_base;
    std::optional<std::string> href;  // nullopt: must fail
  };
  const std::vector<Case> cases = {
      {"1 MB of ../", "http://h/" + repeat("../", 350'000), false, "http://h/"},
      {"1 MB of %2e%2e/", "http://h/" + repeat("%2e%2e/", 150'000) + "x", false, "http://h/x"},
      {"relative ../", repeat("../", 350'000) + "x", true, "http://h.example/x"},
      {"100,000 dots", "http://" + repeat(".", 100'000) + "/", false,
       "http://" + repeat(".", 100'000) + "/"},
      {"100,000 labels", "http://" + repeat("a.", 100'000) + "/", false,
       "http://" + repeat("a.", 100'000) + "/"},
      {"non-ASCII labels", "http://" + repeat("\xC3\xA9.", 100'000) + "/", false,
       "http://" + repeat("xn--9ca.", 100'000) + "/"},
      // ICU refuses to Punycode-encode a label of over 1,000 code points.
      {"one long non-ASCII label", "http://" + repeat("\xC3\xA9", 100'000) + "/", false,
       std::nullopt},
      {"dots before a number", "http://" + repeat(".", 100'000) + "1/", false, std::nullopt},
      {"100,000 @", "http://" + repeat("@", 100'000) + "h/", false,
       "http://" + repeat("%40", 99'999) + "@h/"},
      {"100,000 :", "http://" + repeat(":", 100'000) + "@h/", false,
       "http://:" + repeat("%3A", 99'999) + "@h/"},
      {"long port", "http://h:" + repeat("0", 100'000) + "80/", false, "http://h/"},
      {"huge port", "http://h:" + repeat("9", 100'000) + "/", false, std::nullopt},
      {"huge IPv4 number", "http://" + repeat("9", 100'000) + "/", false, std::nullopt},
      {"huge hex IPv4 number", "http://0x" + repeat("f", 100'000) + "/", false, std::nullopt},
      {"IPv6 of colons", "http://[" + repeat(":", 100'000) + "]/", false, std::nullopt},
      {"1 MB query", "http://h/?" + repeat("a b", 350'000), false,
       "http://h/?" + repeat("a%20b", 350'000)},
      {"opaque path of spaces", "sc:" + repeat(" ", 100'000) + "x", false,
       "sc:" + repeat(" ", 100'000) + "x"},
      {"scheme-like text without ':'", repeat("a", 1'000'000), false, std::nullopt},
      {"1 MB of tabs and newlines", "http://h/" + repeat("\t\n\r", 350'000) + "x", false,
       "http://h/x"},
      {"1 MB of invalid UTF-8", "http://h/" + repeat("\xFF", 300'000), false,
       "http://h/" + repeat("%EF%BF%BD", 300'000)},
      {"file path of drive letters", "file:///" + repeat("C:/../", 100'000), false, "file:///C:/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto url = Url::parse(c.input, c.with_base ? &*base : nullptr);
    if (!c.href) {
      EXPECT_FALSE(url.has_value());
      continue;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->href(), *c.href);
  }
}

// A small deterministic generator, so a failure can be replayed.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// Random inputs built from the pieces that steer the parser. Whatever comes
// back must be stable: its href parses to the same URL.
TEST(UrlHostileInput, RandomInputsParseToStableUrls) {
  const std::vector<std::string> pieces = {"http:",
                                           "https:",
                                           "file:",
                                           "sc:",
                                           "mailto:",
                                           "/",
                                           "//",
                                           "\\",
                                           "?",
                                           "#",
                                           "@",
                                           ":",
                                           ".",
                                           "..",
                                           "%2e",
                                           "%",
                                           "%41",
                                           "[",
                                           "]",
                                           "::1",
                                           "1.2.3.4",
                                           "0x",
                                           "C:",
                                           "c|",
                                           "a",
                                           "Z",
                                           "9",
                                           " ",
                                           "\t",
                                           "\n",
                                           std::string(1, '\0'),
                                           "\x7F",
                                           "\xC3\xA9",
                                           "\xFF",
                                           "\xE2\x98\x83",
                                           "xn--",
                                           "localhost",
                                           "'",
                                           "\"",
                                           "<",
                                           "^",
                                           "|",
                                           "{",
                                           "\xEF\xBC\x8E"};
  const std::vector<std::string> bases = {"http://h.example/a/b?q#f", "file:///C:/x/y",
                                          "sc://host/p/q", "mailto:x@y", "sc:/a/b"};
  std::vector<Url> parsed_bases;
  for (const auto& text : bases) {
    auto url = Url::parse(text);
    ASSERT_TRUE(url.has_value()) << text;
    parsed_bases.push_back(std::move(*url));
  }
  Random random(0x5eed);
  int parsed = 0;
  for (int round = 0; round < 20'000; ++round) {
    std::string input;
    const std::size_t count = 1 + random.below(12);
    for (std::size_t i = 0; i < count; ++i) input += pieces[random.below(pieces.size())];
    const bool with_base = random.below(2) == 0;
    const Url* base = with_base ? &parsed_bases[random.below(parsed_bases.size())] : nullptr;
    const auto url = Url::parse(input, base);
    if (!url) continue;
    ++parsed;
    const auto again = Url::parse(url->href());
    ASSERT_TRUE(again.has_value()) << "input \"" << input << "\" href \"" << url->href() << "\"";
    EXPECT_EQ(*again, *url) << "input \"" << input << "\" href \"" << url->href() << "\"";
  }
  EXPECT_GT(parsed, 1000);
}

TEST(UrlHostileInput, RandomBytes) {
  Random random(42);
  const auto base = Url::parse("http://h.example/a/b");
  ASSERT_TRUE(base.has_value());
  for (int round = 0; round < 20'000; ++round) {
    std::string input(random.below(64), '\0');
    for (char& c : input) c = static_cast<char>(random.below(256));
    const auto url = Url::parse(input, random.below(2) == 0 ? &*base : nullptr);
    if (url) {
      const auto again = Url::parse(url->href());
      ASSERT_TRUE(again.has_value());
      EXPECT_EQ(again->href(), url->href());
    }
  }
}

}  // namespace
}  // namespace valmora::url
