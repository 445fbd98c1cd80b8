#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::url::detail {

// The parts of a URL but its fragment, held as `Text`: owned while a URL is
// parsed, viewed when a parsed URL serves as the base of another.
template <class Text>
struct UrlParts {
  Text scheme;
  Text username;
  Text password;
  std::optional<Text> host;
  std::optional<std::uint16_t> port;
  bool opaque_path = false;
  Text path;
  std::optional<Text> query;
};

// A URL while it is being parsed. The path is held serialized: each segment
// preceded by "/" (segments never contain "/"), or the opaque path as is.
struct UrlRecord : UrlParts<std::string> {
  std::optional<std::string> fragment;
};

// The parts of a parsed URL that serve as a base for a relative reference;
// a base's fragment plays no part.
using BaseUrl = UrlParts<std::string_view>;

bool is_special_scheme(std::string_view scheme) noexcept;

// The default port of a special scheme, nullopt for file and the others.
std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept;

// The basic URL parser on `input` (valid UTF-8, already stripped of leading
// and trailing C0 controls and spaces and of tabs and newlines).
std::optional<UrlRecord> parse_url_record(std::string_view input, const BaseUrl* base);

}  // namespace valmora::url::detail
