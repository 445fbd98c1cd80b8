/*
 * Checks how the server's settings are read from environment variables: how single values parse,
 * which defaults stand in for absent ones, and which error comes back when several are bad. The
 * tests fill a map-backed environment and hand it over in two forms, a lookup that logs the names
 * asked for and a snapshot of the same values. Tests of the whole configuration go through
 * from_lookup, so the log shows both the order of reading and the point where a bad value stopped
 * it. Table tests add the row's input or name to the failure message, so a broken row can be told
 * from its neighbours.
 */
#include "valmora/rpc_server/adapters/env_config.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_client_inspection.hpp"

namespace valmora::rpc_server::adapters {
namespace {

using web_client::LogLevel;

// An environment held in a map that remembers which names were asked for.
struct FakeEnvironment {
  // The transparent std::less<> lets find take the lookup's string_view without building a
  // std::string first.
  std::map<std::string, std::string, std::less<>> values;
  // Names in the order of asking, with repeats and unset variables included. Reads made through
  // the snapshot do not show up here.
  std::vector<std::string> asked;

  // The same values as a snapshot, for the web client's variables.
  Environment snapshot() const { return Environment(values); }

  // The returned function holds a pointer to this object, so the environment must outlive it and
  // must not be moved meanwhile. The name is logged before the search, so an unset variable counts
  // as read too. A variable set to empty text gives an empty string, not nullopt, and the tests
  // below rely on that difference.
  EnvironmentLookup lookup() {
    return [this](std::string_view name) -> std::optional<std::string> {
      asked.emplace_back(name);
      const auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
  }
};

// One leading plus sign and any number of leading zeros are accepted; a minus sign, blanks,
// separators and other notations are not. The limit is the value and not the length:
// 18446744073709551615 still fits behind a run of zeros, while one more is too large.
TEST(EnvConfigTest, ParsesUnsignedNumbersWithTheParserMessages) {
  struct Case {
    std::string_view text;
    // Set when the text must parse; nullopt makes the loop expect the error text instead.
    std::optional<std::uint64_t> value;
    std::string_view error;
  };
  // The last row has twenty nines, already beyond 64 bits, and then a letter. It must report the
  // bad digit, so the parser may not give up with "too large" as soon as the value overflows.
  const std::vector<Case> cases = {
      {"500", 500, ""},
      {"+500", 500, ""},
      {"0", 0, ""},
      {"007", 7, ""},
      {"18446744073709551615", UINT64_MAX, ""},
      {"000000000000000000000018446744073709551615", UINT64_MAX, ""},
      {"", std::nullopt, "cannot parse integer from empty string"},
      {"18446744073709551616", std::nullopt, "number too large to fit in target type"},
      {"99999999999999999999999", std::nullopt, "number too large to fit in target type"},
      {"+", std::nullopt, "invalid digit found in string"},
      {"++5", std::nullopt, "invalid digit found in string"},
      {"-1", std::nullopt, "invalid digit found in string"},
      {"-0", std::nullopt, "invalid digit found in string"},
      {" 500", std::nullopt, "invalid digit found in string"},
      {"500 ", std::nullopt, "invalid digit found in string"},
      {"1.5", std::nullopt, "invalid digit found in string"},
      {"1e3", std::nullopt, "invalid digit found in string"},
      {"1_000", std::nullopt, "invalid digit found in string"},
      {"0x10", std::nullopt, "invalid digit found in string"},
      {"\xD9\xA3", std::nullopt, "invalid digit found in string"},  // an Arabic-Indic digit
      {"99999999999999999999x", std::nullopt, "invalid digit found in string"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_u64(c.text);
    if (c.value) {
      ASSERT_TRUE(parsed.has_value()) << c.text;
      EXPECT_EQ(*parsed, *c.value) << c.text;
    } else {
      ASSERT_FALSE(parsed.has_value()) << c.text;
      EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
  }
}

// A variable that is set but empty is an error and does not fall back to the default of 30000. The
// error names the variable in its message and carries the parser's own text as the cause.
TEST(EnvConfigTest, NumberVariablesTakeTheDefaultOnlyWhenAbsent) {
  FakeEnvironment environment;
  EXPECT_EQ(*parse_u64_env(environment.lookup(), "VALMORA_TIMEOUT_MS", 30000), 30000U);
  environment.values["VALMORA_TIMEOUT_MS"] = "";
  // A new lookup on the same environment sees the value stored just above, because it searches the
  // live map and not a copy.
  auto empty = parse_u64_env(environment.lookup(), "VALMORA_TIMEOUT_MS", 30000);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), (ProcessError{"VALMORA_TIMEOUT_MS must be a valid positive integer",
                                         "cannot parse integer from empty string"}));
}

// Case is ignored, but the whole word must match: surrounding blanks, a shortened "inf" and a
// longer "warning" all give nullopt. The last row starts with bytes outside ASCII and must not be
// folded into "info".
TEST(EnvConfigTest, AcceptsTheFiveLevelsInAnyCase) {
  struct Case {
    std::string_view text;
    std::optional<LogLevel> level;
  };
  const std::vector<Case> cases = {
      {"error", LogLevel::Error}, {"WARN", LogLevel::Warn},   {"Info", LogLevel::Info},
      {"dEbUg", LogLevel::Debug}, {"TRACE", LogLevel::Trace}, {"", std::nullopt},
      {" info", std::nullopt},    {"info ", std::nullopt},    {"verbose", std::nullopt},
      {"warning", std::nullopt},  {"inf", std::nullopt},      {"\xC4\xB0nfo", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_log_level(c.text), c.level) << c.text;
  }
}

// Fixes the defaults and the order of reading together. The names are compared as one whole list,
// so a variable that is added, dropped, moved or read twice in from_lookup fails here until the
// list is brought in line.
TEST(EnvConfigTest, DefaultsWhenNothingIsSet) {
  FakeEnvironment environment;
  auto config = RpcServerConfig::from_lookup(environment.lookup(), environment.snapshot());
  // The streamed part is evaluated only when the assertion fails, so error() is not called on a
  // good configuration.
  ASSERT_TRUE(config.has_value()) << config.error().message;
  EXPECT_EQ(config->web_client.base_url().href(), kDefaultBaseUri);
  // The default level leaves verbose diagnostics off; the test that sets DEBUG expects them on.
  EXPECT_FALSE(web_client::WebClientInspection::verbose_diagnostics(config->web_client));
  EXPECT_EQ(config->version_path, "api/version");
  EXPECT_EQ(config->vendor_path, "api/vendor-branch");
  EXPECT_EQ(config->product_prices_current_day_path, "api/product-prices/current-day");
  // Every variable is read once, in this order.
  EXPECT_EQ(environment.asked,
            (std::vector<std::string>{
                "VALMORA_BASE_URI", "VALMORA_TIMEOUT_MS", "VALMORA_CONNECT_TIMEOUT_MS",
                "VALMORA_LOG_LEVEL", "HTTPS_PROXY", "VALMORA_VERSION_PATH", "VALMORA_VENDOR_PATH",
                "VALMORA_PRODUCT_PRICES_CURRENT_DAY_PATH", "VALMORA_MAX_BODY_BYTES",
                "VALMORA_MAX_CONCURRENT_REQUESTS", "VALMORA_ACCEPT_ENCODING"}));
  EXPECT_EQ(config->max_concurrent_requests, 1u);
}

// Covers both ends of the accepted range; the values just outside it, 0 and 1025, are among the
// failure cases further down. Leading zeros do not mean octal: "0064" is 64, where an octal
// reading would give 52.
TEST(EnvConfigTest, TakesConcurrentRequestsFromOneTo1024) {
  struct Case {
    std::string text;
    std::uint64_t count;
  };
  const std::vector<Case> cases = {
      {"1", 1}, {"+16", 16}, {"0064", 64}, {"+0001", 1}, {"1024", 1024},
  };
  for (const Case& c : cases) {
    FakeEnvironment environment;
    environment.values = {{"VALMORA_MAX_CONCURRENT_REQUESTS", c.text}};
    auto config = RpcServerConfig::from_lookup(environment.lookup(), environment.snapshot());
    ASSERT_TRUE(config.has_value()) << c.text << ": " << config.error().message;
    EXPECT_EQ(config->max_concurrent_requests, c.count) << c.text;
  }
}

// Names match in any case, may repeat, and may have blanks or tabs around the commas inside the
// list. Blanks at either end, empty elements, weights such as ";q=1" and the "*" wildcard are
// refused. So is a line break inside the value, which would otherwise end the header line early.
TEST(EnvConfigTest, TakesAcceptEncodingListsOfTheFiveCodings) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"gzip", true},
      {"GZIP", true},
      {"gzip,deflate,br,zstd,identity", true},
      {"br , Zstd", true},
      {"gzip,\tdeflate", true},
      {"identity", true},
      {"gzip, gzip", true},
      {"", false},
      {" ", false},
      {" gzip", false},
      {"gzip ", false},
      {",gzip", false},
      {"gzip,", false},
      {"gzip,,br", false},
      {"gzip, ,br", false},
      {"*", false},
      {"gzip, *", false},
      {"gzip;q=1", false},
      {"gzip;q=0.5, br", false},
      {"x-gzip", false},
      {"compress", false},
      {"gzip br", false},
      {"gzip\r\nX-Injected: 1", false},
  };
  for (const Case& c : cases) {
    FakeEnvironment environment;
    environment.values = {{"VALMORA_ACCEPT_ENCODING", c.text}};
    auto config = RpcServerConfig::from_lookup(environment.lookup(), environment.snapshot());
    // An accepted list is checked only for being accepted, not for what is later sent. A refused
    // one must be repeated in the message exactly as it was set, with no cause attached.
    if (c.accepted) {
      EXPECT_TRUE(config.has_value()) << c.text << ": " << config.error().message;
    } else {
      ASSERT_FALSE(config.has_value()) << c.text;
      EXPECT_EQ(
          config.error(),
          (ProcessError{"Unsupported VALMORA_ACCEPT_ENCODING value: " + c.text, std::nullopt}))
          << c.text;
    }
  }
}

// An empty path stays empty and does not turn into the default, and the blanks in " vendors "
// survive. Zero is accepted for the connect time-out and the body limit, unlike for the count of
// concurrent requests. The time-outs, the proxy and the body limit are only shown to be accepted
// here; their stored values are not compared.
TEST(EnvConfigTest, TakesEveryValueAsSetWithoutTrimming) {
  FakeEnvironment environment;
  environment.values = {
      {"VALMORA_BASE_URI", "http://127.0.0.1:8080/base/"},
      {"VALMORA_TIMEOUT_MS", "+500"},
      {"VALMORA_CONNECT_TIMEOUT_MS", "0"},
      {"VALMORA_LOG_LEVEL", "DEBUG"},
      {"HTTPS_PROXY", "http://127.0.0.1:3128"},
      {"VALMORA_VERSION_PATH", ""},
      {"VALMORA_VENDOR_PATH", " vendors "},
      {"VALMORA_PRODUCT_PRICES_CURRENT_DAY_PATH", "/p?x=1"},
      {"VALMORA_MAX_BODY_BYTES", "0"},
  };
  auto config = RpcServerConfig::from_lookup(environment.lookup(), environment.snapshot());
  ASSERT_TRUE(config.has_value()) << config.error().message;
  EXPECT_EQ(config->web_client.base_url().href(), "http://127.0.0.1:8080/base/");
  EXPECT_TRUE(web_client::WebClientInspection::verbose_diagnostics(config->web_client));
  EXPECT_EQ(config->version_path, "");
  EXPECT_EQ(config->vendor_path, " vendors ");
  EXPECT_EQ(config->product_prices_current_day_path, "/p?x=1");
}

// One environment with at least one bad value, the error it must give and the place where reading
// must end.
struct FailureCase {
  // A view that owns nothing, so the rows pass string literals, which outlive the table.
  std::string_view name;
  std::map<std::string, std::string, std::less<>> values;
  ProcessError error;
  // The last name asked for, which need not be the bad one: a wrong base URI is reported only
  // after VALMORA_MAX_BODY_BYTES has been read.
  std::string last_read;
};

// `variable` alone set to `text`, which is no number it takes: the reading
// stops there, with the parser's `detail`.
FailureCase bad_number(std::string_view name, const std::string& variable, const std::string& text,
                       const std::string& detail) {
  // The variable's name serves three times: as the key that is set, at the head of the message and
  // as the last name read. For VALMORA_MAX_BODY_BYTES set to "-1", the message is
  // "VALMORA_MAX_BODY_BYTES must be a valid positive integer" and reading ends at that same
  // variable.
  return {
      name, {{variable, text}}, {variable + " must be a valid positive integer", detail}, variable};
}

// Pins which error wins when several values are bad. The time-outs and the level fail as soon as
// they are read. The base URI and the proxy are judged later, after the body limit has been read
// but before an error in that limit is reported. The concurrency count follows, and
// Accept-Encoding comes last. Changing the order of these steps changes what a user sees first,
// and breaks rows here.
TEST(EnvConfigTest, StopsAtTheFirstBadVariable) {
  // These messages are spelled out for the rows with several bad variables, which bad_number
  // cannot build because it sets just one.
  const std::string timeout_message = "VALMORA_TIMEOUT_MS must be a valid positive integer";
  const std::string body_limit_message = "VALMORA_MAX_BODY_BYTES must be a valid positive integer";
  const std::string concurrency_message =
      "VALMORA_MAX_CONCURRENT_REQUESTS must be a valid positive integer";
  // In the second row the base URI is read first, but its fault is not yet noticed. The time-out,
  // one more than 64 bits can hold, then fails as the second read, so the bad level is not even
  // asked for.
  const std::vector<FailureCase> cases = {
      bad_number("letters in the time-out", "VALMORA_TIMEOUT_MS", "abc",
                 "invalid digit found in string"),
      {"time-out wins over a bad level and a bad base URI",
       {{"VALMORA_BASE_URI", "not a uri"},
        {"VALMORA_TIMEOUT_MS", "18446744073709551616"},
        {"VALMORA_LOG_LEVEL", "loud"}},
       {timeout_message, "number too large to fit in target type"},
       "VALMORA_TIMEOUT_MS"},
      bad_number("empty connect time-out", "VALMORA_CONNECT_TIMEOUT_MS", "",
                 "cannot parse integer from empty string"),
      {"unknown level, kept as set",
       {{"VALMORA_LOG_LEVEL", " verbose "}},
       {"Unsupported VALMORA_LOG_LEVEL value:  verbose ", std::nullopt},
       "VALMORA_LOG_LEVEL"},
      {"empty level",
       {{"VALMORA_LOG_LEVEL", ""}},
       {"Unsupported VALMORA_LOG_LEVEL value: ", std::nullopt},
       "VALMORA_LOG_LEVEL"},
      {"level wins over a bad base URI",
       {{"VALMORA_BASE_URI", "not a uri"}, {"VALMORA_LOG_LEVEL", "x"}},
       {"Unsupported VALMORA_LOG_LEVEL value: x", std::nullopt},
       "VALMORA_LOG_LEVEL"},
      {"bad base URI",
       {{"VALMORA_BASE_URI", "not a uri"}},
       {"Invalid base URI: not a uri", std::nullopt},
       "VALMORA_MAX_BODY_BYTES"},
      // An empty proxy text is present and handed over as it is.
      {"empty proxy",
       {{"HTTPS_PROXY", ""}},
       {"Invalid proxy: ", std::nullopt},
       "VALMORA_MAX_BODY_BYTES"},
      {"bad proxy",
       {{"HTTPS_PROXY", "http://proxy:99999"}},
       {"Invalid proxy: http://proxy:99999", std::nullopt},
       "VALMORA_MAX_BODY_BYTES"},
      // The body limit is read after every other variable and reported last.
      bad_number("letters in the body limit", "VALMORA_MAX_BODY_BYTES", "1GiB",
                 "invalid digit found in string"),
      bad_number("negative body limit", "VALMORA_MAX_BODY_BYTES", "-1",
                 "invalid digit found in string"),
      bad_number("body limit beyond 64 bits", "VALMORA_MAX_BODY_BYTES", "18446744073709551616",
                 "number too large to fit in target type"),
      bad_number("empty body limit", "VALMORA_MAX_BODY_BYTES", "",
                 "cannot parse integer from empty string"),
      {"bad base URI wins over a bad body limit",
       {{"VALMORA_BASE_URI", "not a uri"}, {"VALMORA_MAX_BODY_BYTES", "x"}},
       {"Invalid base URI: not a uri", std::nullopt},
       "VALMORA_MAX_BODY_BYTES"},
      {"bad proxy wins over a bad body limit",
       {{"HTTPS_PROXY", "http://proxy:99999"}, {"VALMORA_MAX_BODY_BYTES", "x"}},
       {"Invalid proxy: http://proxy:99999", std::nullopt},
       "VALMORA_MAX_BODY_BYTES"},
      // The count of requests at once is read after the body limit.
      bad_number("zero requests at once", "VALMORA_MAX_CONCURRENT_REQUESTS", "0",
                 "number would be zero for non-zero type"),
      bad_number("zero requests at once, signed and padded", "VALMORA_MAX_CONCURRENT_REQUESTS",
                 "+000", "number would be zero for non-zero type"),
      bad_number("one request too many at once", "VALMORA_MAX_CONCURRENT_REQUESTS", "1025",
                 "number too large to fit in target type"),
      bad_number("requests at once beyond 64 bits", "VALMORA_MAX_CONCURRENT_REQUESTS",
                 "18446744073709551616", "number too large to fit in target type"),
      bad_number("empty requests at once", "VALMORA_MAX_CONCURRENT_REQUESTS", "",
                 "cannot parse integer from empty string"),
      bad_number("blank around requests at once", "VALMORA_MAX_CONCURRENT_REQUESTS", " 4",
                 "invalid digit found in string"),
      bad_number("a sign alone for requests at once", "VALMORA_MAX_CONCURRENT_REQUESTS", "+",
                 "invalid digit found in string"),
      {"bad body limit wins over bad requests at once",
       {{"VALMORA_MAX_BODY_BYTES", "x"}, {"VALMORA_MAX_CONCURRENT_REQUESTS", "0"}},
       {body_limit_message, "invalid digit found in string"},
       "VALMORA_MAX_BODY_BYTES"},
      {"bad base URI wins over bad requests at once",
       {{"VALMORA_BASE_URI", "not a uri"}, {"VALMORA_MAX_CONCURRENT_REQUESTS", "0"}},
       {"Invalid base URI: not a uri", std::nullopt},
       "VALMORA_MAX_BODY_BYTES"},
      {"bad requests at once wins over a bad Accept-Encoding",
       {{"VALMORA_MAX_CONCURRENT_REQUESTS", "0"}, {"VALMORA_ACCEPT_ENCODING", "*"}},
       {concurrency_message, "number would be zero for non-zero type"},
       "VALMORA_MAX_CONCURRENT_REQUESTS"},
      {"bad body limit wins over a bad Accept-Encoding",
       {{"VALMORA_MAX_BODY_BYTES", "x"}, {"VALMORA_ACCEPT_ENCODING", "*"}},
       {body_limit_message, "invalid digit found in string"},
       "VALMORA_MAX_BODY_BYTES"},
      {"a bad Accept-Encoding, read last",
       {{"VALMORA_ACCEPT_ENCODING", "gzip;q=1"}},
       {"Unsupported VALMORA_ACCEPT_ENCODING value: gzip;q=1", std::nullopt},
       "VALMORA_ACCEPT_ENCODING"},
      {"bad level wins over a bad body limit",
       {{"VALMORA_LOG_LEVEL", "x"}, {"VALMORA_MAX_BODY_BYTES", "x"}},
       {"Unsupported VALMORA_LOG_LEVEL value: x", std::nullopt},
       "VALMORA_LOG_LEVEL"},
  };
  for (const FailureCase& c : cases) {
    // A fresh environment for each row starts with an empty log, so the last name in it belongs to
    // this row.
    FakeEnvironment environment;
    environment.values = c.values;
    auto config = RpcServerConfig::from_lookup(environment.lookup(), environment.snapshot());
    ASSERT_FALSE(config.has_value()) << c.name;
    // Compares message and cause together, so a cause that is missing or not expected fails as
    // well.
    EXPECT_EQ(config.error(), c.error) << c.name;
    // Nothing after the failing step is read.
    ASSERT_FALSE(environment.asked.empty()) << c.name;
    // back() on an empty vector is undefined, which is why the check for a non-empty log has to be
    // fatal and come first.
    EXPECT_EQ(environment.asked.back(), c.last_read) << c.name;
  }
}

}  // namespace
}  // namespace valmora::rpc_server::adapters
