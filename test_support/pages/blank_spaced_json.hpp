#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A JSON text with blanks between all its tokens: the same document for a
// reader, written so that no member is in compact form. Bytes inside
// strings are kept as they are; the text need not be valid JSON.
namespace valmora::test_support {

inline std::string blank_spaced_json(std::string_view text) {
  static constexpr std::string_view kBlanks[] = {" ", "\n  ", "\t", "\r\n"};
  std::string spaced;
  spaced.reserve(text.size() * 2);
  std::size_t blanks = 0;
  const auto blank = [&] { spaced += kBlanks[blanks++ % std::size(kBlanks)]; };
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      spaced += c;
      if (c == '\\' && i + 1 < text.size()) {
        spaced += text[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '{':
      case '[':
        spaced += c;
        blank();
        break;
      case '}':
      case ']':
        blank();
        spaced += c;
        break;
      case ',':
      case ':':
        blank();
        spaced += c;
        blank();
        break;
      case '"':
        in_string = true;
        spaced += c;
        break;
      default:
        spaced += c;
        break;
    }
  }
  return spaced;
}

}  // namespace valmora::test_support
