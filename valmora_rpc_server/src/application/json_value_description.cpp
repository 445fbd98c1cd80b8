#include "valmora/rpc_server/application/json_value_description.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

#include "valmora/base/short_escape.hpp"
#include "valmora/base/utf8.hpp"
#include "valmora/json/json_writer.hpp"

namespace valmora::rpc_server::application {
namespace {

// Lower-case hex without leading zeros. Digits come out lowest first and are then added in
// reverse: 0x1f stores 'f', '1' and appends "1f". Eight places hold any 32-bit value, and the
// do-while makes zero yield "0".
void append_hex(std::string& out, std::uint32_t value) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  char digits[8];
  std::size_t count = 0;
  do {
    digits[count++] = kDigits[value & 0xFU];
    value >>= 4U;
  } while (value != 0);
  while (count > 0) {
    out += digits[--count];
  }
}

// The string between double quotes. Quote, backslash, tab, carriage return,
// line feed and NUL get their short escapes; every other character that
// could break or hide a line (controls, U+007F, U+0085, the line and
// paragraph separators) becomes \u{hex}, and a byte that is not UTF-8
// becomes \xhh, so the text stays on one line and valid UTF-8.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      const std::string_view escape = short_escape(text[at]);
      if (!escape.empty()) {
        out += escape;
      } else if (byte < 0x20 || byte == 0x7F) {
        out += "\\u{";
        append_hex(out, byte);
        out += '}';
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    const utf8::Sequence sequence =
        utf8::next_sequence(text.data() + at, text.data() + text.size());
    if (!sequence.valid) {
      // Past the ASCII branch above, a byte has two hex digits.
      out += "\\x";
      append_hex(out, byte);
      ++at;
      continue;
    }
    const std::size_t length = sequence.length;
    const std::uint32_t code_point = utf8::decode(text.data() + at, length);
    if (code_point == 0x85 || code_point == 0x2028 || code_point == 0x2029) {
      out += "\\u{";
      append_hex(out, code_point);
      out += '}';
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  out += '"';
}

// NaN and the infinities have no JSON number form, so they are named here before the JSON
// formatter is asked.
std::string describe_double(double value) {
  if (std::isnan(value)) return "floating point `NaN`";
  if (std::isinf(value)) return value > 0 ? "floating point `inf`" : "floating point `-inf`";
  return "floating point `" + json::format_json_double(value) + "`";
}

}  // namespace

std::string describe_json_value(const json::JsonValue& value) {
  return std::visit(
      [](const auto& held) -> std::string {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::nullptr_t>) {
          return "null";
        } else if constexpr (std::is_same_v<Held, bool>) {
          return held ? "boolean `true`" : "boolean `false`";
        } else if constexpr (std::is_same_v<Held, std::uint64_t> ||
                             std::is_same_v<Held, std::int64_t>) {
          return "integer `" + std::to_string(held) + "`";
        } else if constexpr (std::is_same_v<Held, double>) {
          return describe_double(held);
        } else if constexpr (std::is_same_v<Held, std::string>) {
          std::string out = "string ";
          append_quoted(out, held);
          return out;
        } else if constexpr (std::is_same_v<Held, json::JsonArray>) {
          // The last branch takes whatever is left, so an alternative added to JsonValue would be
          // described as a map unless it gets a branch of its own.
          return "sequence";
        } else {
          return "map";
        }
      },
      value.storage());
}

}  // namespace valmora::rpc_server::application
