// Runs the URL Standard's own test data (web-platform-tests' urltestdata.json)
// kept in tests/data: each case is parsed against its base and every
// component the data gives is compared.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "test_json.hpp"
#include "valmora/base/concat.hpp"
#include "valmora/url/url.hpp"

namespace valmora::url {
namespace {

using testing::TestJson;

// The directory macro must expand to a string literal, as it is joined to the file name by literal
// concatenation.
const std::string kDataPath = VALMORA_URL_TEST_DATA_DIR "/urltestdata.json";

// A missing member and one that is not a string both come back as "". Code that must tell these
// from an empty string calls find itself.
std::string member(const TestJson& test, std::string_view name) {
  const TestJson* value = test.find(name);
  return value != nullptr && value->is_string() ? value->text : std::string();
}

// The component texts as a browser's URL object shows them.
struct Shown {
  std::string href, protocol, username, password, host, hostname, port, pathname, search, hash;
};

// Rebuilds the browser's view from the parsed parts: the scheme gains its ":", and a missing port
// becomes "".
Shown show(const Url& url) {
  Shown shown;
  shown.href = url.href();
  shown.protocol = std::string(url.scheme()) + ":";
  shown.username = url.username();
  shown.password = url.password();
  shown.hostname = url.host();
  shown.port = url.port() ? std::to_string(*url.port()) : "";
  // Unlike hostname, host includes the port when there is one: "example.com" with port 8080 shows
  // as "example.com:8080".
  shown.host = shown.hostname + (url.port() ? ":" + shown.port : "");
  shown.pathname = url.path();
  const auto query = url.query();
  // A missing query and an empty one both show as "", without the "?"; the fragment below follows
  // the same rule.
  shown.search = query && !query->empty() ? concat({"?", *query}) : "";
  const auto fragment = url.fragment();
  shown.hash = fragment && !fragment->empty() ? concat({"#", *fragment}) : "";
  return shown;
}

// Makes control bytes visible in failure messages, so a newline prints as \x0A. Comparisons use
// the raw text, not this form.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for less than
    // 0x20; the cast keeps UTF-8 text readable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Returns an empty string when the case passes, else what went wrong.
std::string run_case(const TestJson& test) {
  const std::string input = member(test, "input");
  const TestJson* base_json = test.find("base");
  std::optional<Url> base;
  const bool has_base = base_json != nullptr && base_json->is_string();
  if (has_base) base = Url::parse(base_json->text);
  const TestJson* failure = test.find("failure");
  // `boolean` is true only for a JSON true, so any other value here does not demand a failure.
  const bool must_fail = failure != nullptr && failure->boolean;

  std::optional<Url> url;
  // When a base is given but does not parse, `url` stays empty. That satisfies a case that must
  // fail and otherwise ends as "failed to parse".
  if (!has_base || base) url = Url::parse(input, has_base ? &*base : nullptr);

  if (must_fail) {
    if (url) return "parsed as " + escaped(url->href()) + " but must fail";
    // "relativeTo" marks inputs that fail only for want of a base: against
    // such a base they parse.
    const std::string relative_to = member(test, "relativeTo");
    // Such a base has the input's scheme when the input names one.
    const auto parses_against = [&](std::string_view other) {
      const auto other_base = Url::parse(other);
      return Url::parse(input, &*other_base).has_value();
    };
    if (relative_to == "non-opaque-path-base" || relative_to == "any-base") {
      // One success out of the two is enough, because an input that names http or https needs the
      // base with that same scheme.
      if (!parses_against("http://example.com/") && !parses_against("https://example.com/")) {
        return "does not parse against a base with a path";
      }
    }
    if (relative_to == "any-base" && !parses_against("mailto:x")) {
      return "does not parse against an opaque base";
    }
    return {};
  }
  if (!url) return "failed to parse";
  const Shown shown = show(*url);
  std::string problems;
  // Members that the data leaves out, or gives as something other than a string, are not checked.
  // Mismatches add up, so one message lists all the components that differ.
  const auto compare = [&](std::string_view name, const std::string& actual) {
    const TestJson* expected = test.find(name);
    if (expected == nullptr || !expected->is_string()) return;
    if (expected->text != actual) {
      problems += std::string(name) + ": got \"" + escaped(actual) + "\" want \"" +
                  escaped(expected->text) + "\"; ";
    }
  };
  compare("href", shown.href);
  compare("protocol", shown.protocol);
  compare("username", shown.username);
  compare("password", shown.password);
  compare("host", shown.host);
  compare("hostname", shown.hostname);
  compare("port", shown.port);
  compare("pathname", shown.pathname);
  compare("search", shown.search);
  compare("hash", shown.hash);
  // Done only when the components matched, so the assignment below cannot overwrite earlier
  // findings. The href is parsed without a base, so it must stand alone.
  if (problems.empty()) {
    // The href is already normalised: parsing it again changes nothing.
    const auto again = Url::parse(url->href());
    if (!again || again->href() != url->href()) problems = "href does not parse to itself";
  }
  return problems;
}

TEST(UrlConformance, UrlTestData) {
  const auto data = testing::load_test_json(kDataPath);
  // Stops before `data` is dereferenced; load_test_json has already reported the reason.
  ASSERT_TRUE(data.has_value());
  int passed = 0;
  int total = 0;
  for (const TestJson& test : data->items) {
    // Entries that are not objects hold no case and stay out of the total.
    if (test.kind != TestJson::Kind::Object) continue;
    ++total;
    const std::string problem = run_case(test);
    if (problem.empty()) {
      ++passed;
      continue;
    }
    const TestJson* base = test.find("base");
    // Does not end the test, so one run reports every failing case. The base is quoted when it is
    // a string, which keeps an empty base distinct from null.
    ADD_FAILURE() << "input \"" << escaped(member(test, "input")) << "\" base "
                  << (base != nullptr && base->is_string()
                          ? concat({"\"", escaped(base->text), "\""})
                          : std::string("null"))
                  << ": " << problem;
  }
  std::cout << "urltestdata.json: " << passed << " of " << total << " cases passed\n";
  // Guards against a data file that parses but holds few cases, with which the loop would pass
  // having checked little.
  EXPECT_GT(total, 800);
}

}  // namespace
}  // namespace valmora::url
