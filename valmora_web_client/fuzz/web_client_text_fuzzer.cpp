// libFuzzer entry for the texts the web client builds from what it is given:
// - reason phrases: whatever a server sends, the phrase shown is printable
//   ASCII on one line, and an escaped phrase reads back to the bytes sent;
// - redaction: in a text made of any prefix, a user, a ":", a password, an
//   "@" and a host without "@", nothing of the password survives; the text up
//   to the password's ":" may be cut short, and everything after the "@" stays.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "reason_phrase.hpp"
#include "secret_redaction.hpp"

namespace {

bool is_printable_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7f; });
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The inverse of append_escaped; traps on a sequence it never writes.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (++i == text.size()) __builtin_trap();
    switch (text[i]) {
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case '0':
        out.push_back('\0');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case '"':
        out.push_back('"');
        break;
      case 'x': {
        if (i + 2 >= text.size()) __builtin_trap();
        const int high = hex_digit(text[i + 1]);
        const int low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0) __builtin_trap();
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        break;
      }
      default:
        __builtin_trap();
    }
  }
  return out;
}

void check_reason_phrase(std::string_view input) {
  using valmora::web_client::append_escaped;
  using valmora::web_client::display_reason_phrase;
  using valmora::web_client::reason_phrase_of_status_line;
  if (input.size() < 2) return;
  const auto status = static_cast<std::uint16_t>(static_cast<unsigned char>(input[0]) * 4 +
                                                 static_cast<unsigned char>(input[1]) % 4);
  const std::string_view sent = input.substr(2);

  std::string escaped;
  append_escaped(escaped, sent);
  if (!is_printable_ascii(escaped) || unescape(escaped) != sent) __builtin_trap();
  if (!is_printable_ascii(display_reason_phrase(status, sent))) __builtin_trap();

  // The phrase of a status line is a part of the line.
  const std::string_view phrase = reason_phrase_of_status_line(sent);
  if (!phrase.empty() &&
      (phrase.data() < sent.data() || phrase.data() + phrase.size() > sent.data() + sent.size())) {
    __builtin_trap();
  }
}

void check_redaction(std::string_view input) {
  // Fields separated by NUL bytes: prefix, user, password, host.
  std::string_view fields[4];
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t end = input.find('\0');
    if (end == std::string_view::npos) return;
    fields[i] = input.substr(0, end);
    input.remove_prefix(end + 1);
  }
  fields[3] = input;
  const std::string_view prefix = fields[0];
  const std::string_view user = fields[1];
  const std::string_view password = fields[2];
  const std::string_view host = fields[3];
  if (password.empty() || host.find('@') != std::string_view::npos) return;
  const std::string before = std::string(prefix) + std::string(user) + ":";
  // "user://secret@host" reads as the scheme "user"; a password that starts
  // with two slashes right after the first ":" is that form.
  if (before.find(':') == before.size() - 1 && password.size() >= 2 &&
      (password[0] == '/' || password[0] == '\\') && (password[1] == '/' || password[1] == '\\')) {
    return;
  }
  const std::string text = before + std::string(password) + "@" + std::string(host);
  const std::string shown = valmora::web_client::redact_password(text);

  const std::string tail = "***@" + std::string(host);
  if (shown.size() < tail.size() ||
      shown.compare(shown.size() - tail.size(), tail.size(), tail) != 0) {
    __builtin_trap();
  }
  const std::string_view kept = std::string_view(shown).substr(0, shown.size() - tail.size());
  if (kept.empty() || kept.back() != ':' || before.compare(0, kept.size(), kept) != 0) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  // The first byte chooses the text.
  if ((static_cast<unsigned char>(input[0]) & 1U) == 0) {
    check_reason_phrase(input.substr(1));
  } else {
    check_redaction(input.substr(1));
  }
  return 0;
}
