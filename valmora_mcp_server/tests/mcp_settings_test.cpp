// The MCP front's own setting, read like the numbers it shares with the
// JSON-RPC server.
#include "valmora/mcp_server/mcp_settings.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valmora::mcp_server {
namespace {

using rpc_server::ProcessError;

TEST(McpSettingsTest, TakesTheLongestResultAsADecimalNumber) {
  const std::string must_be = "VALMORA_MCP_MAX_RESULT_CHARS must be a valid positive integer";
  struct Case {
    std::optional<std::string> text;  // none: the variable is absent
    // Each case sets exactly one of `chars` and `error`, and which one is set picks the checks
    // below.
    std::optional<std::uint64_t> chars;
    std::optional<ProcessError> error;
  };
  // An absent variable gives 100000, but an empty one is refused. After an optional plus, the
  // whole text must be digits, so a leading space or a trailing "k" fails. 18446744073709551615 is
  // the largest 64-bit value; one more is too large.
  const std::vector<Case> cases = {
      {std::nullopt, 100000, std::nullopt},
      {"0", 0, std::nullopt},
      {"+25000", 25000, std::nullopt},
      {"007", 7, std::nullopt},
      {"18446744073709551615", UINT64_MAX, std::nullopt},
      {"", std::nullopt, ProcessError{must_be, "cannot parse integer from empty string"}},
      {"1e5", std::nullopt, ProcessError{must_be, "invalid digit found in string"}},
      {"-1", std::nullopt, ProcessError{must_be, "invalid digit found in string"}},
      {" 500", std::nullopt, ProcessError{must_be, "invalid digit found in string"}},
      {"100k", std::nullopt, ProcessError{must_be, "invalid digit found in string"}},
      {"18446744073709551616", std::nullopt,
       ProcessError{must_be, "number too large to fit in target type"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    std::vector<std::string> asked;
    // Gives the same text whatever name is asked for, so only the recorded names show that the
    // right variable was read.
    const auto settings = McpSettings::from_lookup([&](std::string_view name) {
      asked.emplace_back(name);
      return c.text;
    });
    // Its one variable is read once.
    EXPECT_EQ(asked, std::vector<std::string>{"VALMORA_MCP_MAX_RESULT_CHARS"});
    if (c.chars) {
      ASSERT_TRUE(settings.has_value());
      EXPECT_EQ(settings->max_result_chars, *c.chars);
    } else {
      // Must stop the test here, since error() may only be read when there is no value.
      ASSERT_FALSE(settings.has_value());
      EXPECT_EQ(settings.error(), *c.error);
    }
  }
}

}  // namespace
}  // namespace valmora::mcp_server
