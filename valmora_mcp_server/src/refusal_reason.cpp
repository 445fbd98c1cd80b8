#include "valmora/mcp_server/refusal_reason.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "valmora/base/ascii.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/mcp_server/one_line_text.hpp"

namespace valmora::mcp_server {
namespace {

using json::JsonKind;
using json::JsonReader;

// The members that may hold the reason, the likeliest first: "error" is
// often only the reason phrase again.
constexpr std::array<std::string_view, 4> kReasonMembers = {"message", "detail",
                                                            "error_description", "error"};

// The strings found among a JSON object's members, as far as its text holds
// whole members.
struct JsonReasons {
  std::array<std::optional<std::string>, kReasonMembers.size()> members;
  std::optional<std::string> first_error;  // errors[0].message
};

std::size_t reason_member_index(std::string_view name) {
  for (std::size_t index = 0; index < kReasonMembers.size(); ++index) {
    if (kReasonMembers[index] == name) return index;
  }
  return kReasonMembers.size();
}

// Reads the next value into `out` when it is a string, else skips it. False
// when the text breaks off or is no JSON.
bool read_if_string(JsonReader& reader, std::optional<std::string>& out) {
  const auto kind = reader.peek_kind();
  if (!kind) return false;
  if (*kind != JsonKind::String) return static_cast<bool>(reader.skip_value());
  auto text = reader.read_string();
  if (!text) return false;
  out = std::move(text).value();
  return true;
}

// The member "message" of the object that is the next value, if it is one.
bool read_message_member(JsonReader& reader, std::optional<std::string>& out) {
  const auto kind = reader.peek_kind();
  if (!kind) return false;
  if (*kind != JsonKind::Object) return static_cast<bool>(reader.skip_value());
  if (!reader.begin_object()) return false;
  while (true) {
    auto name = reader.next_member();
    if (!name) return false;
    if (!*name) return true;
    const bool is_message = **name == "message";
    if (!(is_message ? read_if_string(reader, out) : static_cast<bool>(reader.skip_value()))) {
      return false;
    }
  }
}

// errors[0].message, with the value of "errors" next.
bool read_first_error(JsonReader& reader, std::optional<std::string>& out) {
  const auto kind = reader.peek_kind();
  if (!kind) return false;
  if (*kind != JsonKind::Array) return static_cast<bool>(reader.skip_value());
  if (!reader.begin_array()) return false;
  for (bool first = true;; first = false) {
    auto more = reader.next_element();
    if (!more) return false;
    if (!*more) return true;
    if (!(first ? read_message_member(reader, out) : static_cast<bool>(reader.skip_value()))) {
      return false;
    }
  }
}

// The members of the object that `body` holds, read one after another until
// its end or the first fault (a body cut at its limit ends in one).
JsonReasons json_reasons(std::string_view body) {
  JsonReasons found;
  JsonReader reader(body);
  if (!reader.begin_object()) return found;
  while (true) {
    auto name = reader.next_member();
    if (!name || !*name) return found;
    // The name's view ends with the next read.
    const std::size_t index = reason_member_index(**name);
    const bool is_errors = **name == "errors";
    bool read = false;
    if (index < kReasonMembers.size()) {
      read = read_if_string(reader, found.members[index]);
    } else if (is_errors) {
      read = read_first_error(reader, found.first_error);
    } else {
      read = static_cast<bool>(reader.skip_value());
    }
    if (!read) return found;
  }
}

// The reason in `text`, unless it says no more than the reason phrase.
std::string usable_reason(std::string_view text, std::string_view phrase) {
  std::string line = one_line_text(text, kMostReasonCodePoints);
  if (ascii::equals_ignoring_case(line, phrase)) return {};
  return line;
}

std::string reason_from_json(std::string_view body, std::string_view phrase) {
  const JsonReasons found = json_reasons(body);
  for (const std::optional<std::string>& member : found.members) {
    if (!member) continue;
    std::string reason = usable_reason(*member, phrase);
    if (!reason.empty()) return reason;
  }
  return found.first_error ? usable_reason(*found.first_error, phrase) : std::string();
}

std::size_t find_ignoring_case(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
    if (ascii::equals_ignoring_case(text.substr(at, word.size()), word)) return at;
  }
  return std::string_view::npos;
}

void append_code_point(std::string& out, std::uint32_t code_point) {
  if (code_point == 0 || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = 0xFFFD;
  }
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The character that the reference at the start of `text` (just past "&")
// stands for, and how many bytes it takes with its ";"; none for what is
// no reference a title would hold.
std::optional<std::pair<std::uint32_t, std::size_t>> character_reference(std::string_view text) {
  constexpr std::array<std::pair<std::string_view, std::uint32_t>, 6> kNamed = {
      {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}, {"nbsp;", ' '}}};
  for (const auto& [name, code_point] : kNamed) {
    if (text.substr(0, name.size()) == name) return std::pair{code_point, name.size()};
  }
  if (text.empty() || text[0] != '#') return std::nullopt;
  const bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
  std::size_t at = hex ? 2 : 1;
  std::uint32_t code_point = 0;
  const std::size_t digits_start = at;
  while (at < text.size() && at - digits_start < 8 &&
         (hex ? ascii::is_hex_digit(text[at]) : ascii::is_digit(text[at]))) {
    code_point = code_point * (hex ? 16U : 10U) +
                 static_cast<std::uint32_t>(hex ? ascii::hex_value(text[at]) : text[at] - '0');
    ++at;
  }
  if (at == digits_start || at >= text.size() || text[at] != ';') return std::nullopt;
  return std::pair{code_point, at + 1};
}

// The text between <title> and </title> (to the end when the body was cut
// before it), its character references resolved.
std::string html_title(std::string_view body) {
  const std::size_t open = find_ignoring_case(body, "<title", 0);
  if (open == std::string_view::npos) return {};
  const std::size_t start = body.find('>', open);
  if (start == std::string_view::npos) return {};
  const std::size_t close = find_ignoring_case(body, "</title", start);
  const std::string_view raw = body.substr(
      start + 1, close == std::string_view::npos ? std::string_view::npos : close - start - 1);
  std::string title;
  for (std::size_t at = 0; at < raw.size(); ++at) {
    if (raw[at] == '&') {
      if (const auto reference = character_reference(raw.substr(at + 1))) {
        append_code_point(title, reference->first);
        at += reference->second;
        continue;
      }
    }
    title += raw[at];
  }
  return title;
}

std::string_view first_non_blank_line(std::string_view body) {
  while (!body.empty()) {
    const std::size_t end = body.find_first_of("\r\n");
    const std::string_view line = body.substr(0, end);
    if (line.find_first_not_of(" \t\f\v") != std::string_view::npos) return line;
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return {};
}

// The media type in lower case, without its parameters.
std::string media_type(std::string_view content_type) {
  return ascii::to_lower(ascii::trim_blanks(content_type.substr(0, content_type.find(';'))));
}

bool is_json_type(std::string_view media) {
  return media == "application/json" ||
         (media.size() > 5 && media.substr(media.size() - 5) == "+json");
}

bool is_html_type(std::string_view media) {
  return media == "text/html" || media == "application/xhtml+xml";
}

}  // namespace

std::string refusal_reason(const ErrorStatusAnswer& answer) {
  const std::string_view body = answer.body;
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::string media = media_type(answer.content_type);
  // What the body holds is told by its type, or by its first character
  // when the type says no more than text.
  const bool untyped = media.empty() || media == "text/plain";
  if (is_json_type(media) || (untyped && (body[first] == '{' || body[first] == '['))) {
    return reason_from_json(body.substr(first), answer.reason);
  }
  if (is_html_type(media) || (untyped && body[first] == '<')) {
    return usable_reason(html_title(body), answer.reason);
  }
  if (media.empty() || media.substr(0, 5) == "text/") {
    return usable_reason(first_non_blank_line(body), answer.reason);
  }
  return {};
}

}  // namespace valmora::mcp_server
