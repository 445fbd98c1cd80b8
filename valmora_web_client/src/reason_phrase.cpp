/*
 * Turns the reason phrase of a response into text fit for display. The phrase is cut out of the
 * raw status line as a view into the caller's buffer, then either replaced by the standard phrase
 * or escaped byte by byte into a new string.
 */
#include "reason_phrase.hpp"

#include "valmora/base/http_reason_phrase.hpp"
#include "valmora/base/short_escape.hpp"

namespace valmora::web_client {

std::string display_reason_phrase(std::uint16_t status, std::string_view sent) {
  const std::optional<std::string_view> standard = standard_reason_phrase(status);
  if (sent.empty() || (standard && sent == *standard)) {
    return std::string(standard ? *standard : std::string_view("<unknown status code>"));
  }
  std::string out;
  out.reserve(sent.size());
  append_escaped(out, sent);
  return out;
}

void append_escaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : bytes) {
    const std::string_view escape = short_escape(c);
    // Short escapes are tried first, as the backslash and the quote are printable and would
    // otherwise pass unescaped.
    const auto byte = static_cast<unsigned char>(c);
    if (!escape.empty()) {
      out += escape;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      // The unsigned byte keeps both indexes within 0 to 15: 0xe9 gives 'e' and '9'.
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
}

std::string_view reason_phrase_of_status_line(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // "HTTP/1.1" SP status-code SP reason-phrase
  const std::size_t after_version = line.find(' ');
  if (after_version == std::string_view::npos) return {};
  // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the phrase starts at 13.
  const std::size_t after_code = line.find(' ', after_version + 1);
  if (after_code == std::string_view::npos) return {};
  return line.substr(after_code + 1);
}

}  // namespace valmora::web_client
