#include "proxy_url.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "valmora/base/ascii.hpp"
#include "valmora/url/url.hpp"

namespace valmora::web_client {

namespace {

// Whether the text starts with "scheme:" as the URL parser reads it (after
// the leading controls and spaces that the parser strips).
bool starts_with_scheme(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20) ++i;
  if (i == text.size() || !ascii::is_alpha(text[i])) return false;
  for (++i; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return true;
    if (c == '\t' || c == '\n' || c == '\r') continue;  // the parser drops these
    if (!ascii::is_alphanumeric(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

bool has_usable_host(const url::Url& url) { return url.has_host() && !url.host().empty(); }

// The port a proxy of `scheme` listens on when none is given; 0 for schemes
// that cannot name a proxy.
std::uint16_t default_proxy_port(std::string_view scheme) {
  static constexpr std::array<std::pair<std::string_view, std::uint16_t>, 6> kPorts{{
      {"http", 80},
      {"https", 443},
      {"socks4", 1080},
      {"socks4a", 1080},
      {"socks5", 1080},
      {"socks5h", 1080},
  }};
  for (const auto& [name, port] : kPorts) {
    if (name == scheme) return port;
  }
  return 0;
}

}  // namespace

std::optional<std::string> parse_proxy(std::string_view text) {
  std::optional<url::Url> parsed = url::Url::parse(text);
  const bool retry = parsed ? !has_usable_host(*parsed) : !starts_with_scheme(text);
  if (retry) {
    std::string with_scheme = "http://";
    with_scheme.append(text);
    parsed = url::Url::parse(with_scheme);
  }
  if (!parsed || !has_usable_host(*parsed)) return std::nullopt;

  const std::uint16_t default_port = default_proxy_port(parsed->scheme());
  if (default_port == 0) return std::nullopt;

  std::string out(parsed->scheme());
  out += "://";
  if (!parsed->username().empty() || !parsed->password().empty()) {
    out += parsed->username();
    if (!parsed->password().empty()) {
      out += ':';
      out += parsed->password();
    }
    out += '@';
  }
  out += parsed->host();
  out += ':';
  out += std::to_string(parsed->port().value_or(default_port));
  return out;
}

}  // namespace valmora::web_client
