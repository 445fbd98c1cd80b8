#pragma once

#include <string_view>

namespace valmora {

// The two-character escape of a character that has one where text is shown
// quoted on one line: \" \\ \t \r \n and \0. Empty for every other character,
// which the caller shows as it is or in a longer escape of its own.
constexpr std::string_view short_escape(char c) noexcept {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    case '\0':
      return "\\0";
    default:
      return {};
  }
}

}  // namespace valmora
