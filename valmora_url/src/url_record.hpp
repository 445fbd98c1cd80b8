#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::url::detail {

// A URL while it is being parsed. The path is held serialized: each segment
// preceded by "/" (segments never contain "/"), or the opaque path as is.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  bool opaque_path = false;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// The parts of a parsed URL that serve as a base for a relative reference.
struct BaseUrl {
  std::string_view scheme;
  std::string_view username;
  std::string_view password;
  std::optional<std::string_view> host;
  std::optional<std::uint16_t> port;
  bool opaque_path = false;
  std::string_view path;
  std::optional<std::string_view> query;
};

bool is_special_scheme(std::string_view scheme) noexcept;

// The default port of a special scheme, nullopt for file and the others.
std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept;

// The basic URL parser on `input` (valid UTF-8, already stripped of leading
// and trailing C0 controls and spaces and of tabs and newlines).
std::optional<UrlRecord> parse_url_record(std::string_view input, const BaseUrl* base);

}  // namespace valmora::url::detail
