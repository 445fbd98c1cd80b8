#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace valmora::url {

namespace detail {
class UrlAccess;
}

// A URL parsed and normalised by the WHATWG URL Standard's basic URL parser.
// Components are held as their serialized texts.
class Url {
 public:
  // Parses `input` as an absolute URL, or as a reference against `base`.
  // Returns nullopt on a validation failure that makes parsing fail. Input
  // is UTF-8; each invalid sequence reads as U+FFFD, as a browser decodes it.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

  // The serialization (href).
  const std::string& href() const noexcept;

  std::string_view scheme() const noexcept;    // without the ":"
  std::string_view username() const noexcept;  // percent-encoded, may be empty
  std::string_view password() const noexcept;  // percent-encoded, may be empty
  bool has_host() const noexcept;
  std::string_view host() const noexcept;  // serialized host ("[::1]" for IPv6), empty when none
  std::optional<std::uint16_t> port() const noexcept;  // absent when default or not given
  std::string_view path() const noexcept;  // serialized path ("/a/b", or the opaque path)
  bool has_opaque_path() const noexcept;
  std::optional<std::string_view> query() const noexcept;     // without the "?"
  std::optional<std::string_view> fragment() const noexcept;  // without the "#"
  bool is_special() const noexcept;

  // The href with a non-empty password replaced by "***", for messages.
  std::string redacted() const;

  // Appends form-urlencoded (name, value) pairs to the query: "&" after an
  // existing query, "?" to start one; the fragment stays after the query.
  // An empty query ("?" alone) takes the pairs without "&"; no pairs leave
  // the URL unchanged.
  void append_query_pairs(std::span<const std::pair<std::string, std::string>> pairs);

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class detail::UrlAccess;

  // The href and where each component lies in it; every accessor is a view
  // into `href_`.
  std::string href_;
  std::size_t scheme_end_ = 0;  // the ":" after the scheme
  std::size_t username_begin_ = 0;
  std::size_t username_end_ = 0;
  std::size_t password_begin_ = 0;
  std::size_t password_end_ = 0;
  std::size_t host_begin_ = 0;
  std::size_t host_end_ = 0;
  std::size_t path_begin_ = 0;
  std::size_t path_end_ = 0;
  std::size_t query_end_ = 0;  // the query is [path_end_ + 1, query_end_)
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool has_opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;  // the fragment is [query_end_ + 1, end)
  bool special_ = false;
};

// application/x-www-form-urlencoded serialization of (name, value) pairs:
// letters, digits and "*-._" stay, space becomes "+", every other byte of the
// UTF-8 text becomes "%XX" with upper-case hex digits; "=" joins name and
// value, "&" joins pairs.
std::string form_urlencode(std::span<const std::pair<std::string, std::string>> pairs);

}  // namespace valmora::url
