/*
 * Stores a URL as one serialized string plus offsets into it, from which the accessors cut their
 * views. Parsing cleans the input, runs the state machine over it and lets UrlAccess join the
 * resulting record into the string while noting the offsets. Flags tell an absent host, query or
 * fragment from an empty one. Code that changes the string must also update the offsets behind the
 * change, as the appending of query pairs does.
 */
#include "valmora/url/url.hpp"

#include <string>
#include <utility>

#include "form_urlencoded.hpp"
#include "url_record.hpp"
#include "valmora/base/utf8.hpp"

namespace valmora::url {
namespace detail {

// Builds a Url from a parsed record and hands its parts to the parser as a
// base; the only code that sees Url's representation besides its accessors.
class UrlAccess {
 public:
  static Url from_record(UrlRecord&& record) {
    Url url;
    std::string& href = url.href_;
    // The separators and a five-digit port add at most 13 bytes, so the 16 spare ones avoid a
    // reallocation.
    href.reserve(record.scheme.size() + record.username.size() + record.password.size() +
                 (record.host ? record.host->size() : 0) + record.path.size() +
                 (record.query ? record.query->size() : 0) +
                 (record.fragment ? record.fragment->size() : 0) + 16);
    href.append(record.scheme);
    url.scheme_end_ = href.size();
    href.push_back(':');
    if (record.host) {
      href.append("//");
      url.username_begin_ = href.size();
      href.append(record.username);
      url.username_end_ = href.size();
      if (!record.password.empty()) href.push_back(':');
      url.password_begin_ = href.size();
      href.append(record.password);
      url.password_end_ = href.size();
      if (!record.username.empty() || !record.password.empty()) href.push_back('@');
      url.host_begin_ = href.size();
      href.append(*record.host);
      url.host_end_ = href.size();
      if (record.port) {
        href.push_back(':');
        href.append(std::to_string(*record.port));
      }
    } else {
      // Without a host these ranges are empty but valid, so the accessors need no special case.
      url.username_begin_ = url.username_end_ = href.size();
      url.password_begin_ = url.password_end_ = href.size();
      url.host_begin_ = url.host_end_ = href.size();
      // Without "/." a path starting with an empty segment would read back
      // as a host.
      if (!record.opaque_path && record.path.size() > 1 && record.path[0] == '/' &&
          record.path[1] == '/') {
        href.append("/.");
      }
    }
    // Taken after any "/.", which therefore shows in the href but not in path().
    url.path_begin_ = href.size();
    href.append(record.path);
    url.path_end_ = href.size();
    if (record.query) {
      href.push_back('?');
      href.append(*record.query);
    }
    url.query_end_ = href.size();
    if (record.fragment) {
      href.push_back('#');
      href.append(*record.fragment);
    }
    url.port_ = record.port;
    url.has_host_ = record.host.has_value();
    url.has_opaque_path_ = record.opaque_path;
    url.has_query_ = record.query.has_value();
    url.has_fragment_ = record.fragment.has_value();
    url.special_ = is_special_scheme(record.scheme);
    return url;
  }

  // The fragment is left out because a resolved URL does not inherit it. The host is set only when
  // present, which lets the parser tell a missing host from an empty one.
  static BaseUrl as_base(const Url& url) {
    BaseUrl base;
    base.scheme = url.scheme();
    base.username = url.username();
    base.password = url.password();
    if (url.has_host_) base.host = url.host();
    base.port = url.port_;
    base.opaque_path = url.has_opaque_path_;
    base.path = url.path();
    base.query = url.query();
    return base;
  }
};

}  // namespace detail

namespace {

bool is_c0_control_or_space(char c) noexcept { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) noexcept { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  std::string storage;
  if (!utf8::is_valid(input)) {
    storage = utf8::replace_invalid(input);
    input = storage;
  }
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  std::string cleaned;
  if (input.find_first_of("\t\n\r") != std::string_view::npos) {
    cleaned.reserve(input.size());
    for (char c : input) {
      if (!is_tab_or_newline(c)) cleaned.push_back(c);
    }
    input = cleaned;
  }
  detail::BaseUrl base_parts;
  if (base != nullptr) base_parts = detail::UrlAccess::as_base(*base);
  auto record = detail::parse_url_record(input, base != nullptr ? &base_parts : nullptr);
  if (!record) return std::nullopt;
  return detail::UrlAccess::from_record(std::move(*record));
}

const std::string& Url::href() const noexcept { return href_; }

std::string_view Url::scheme() const noexcept {
  return std::string_view(href_).substr(0, scheme_end_);
}

std::string_view Url::username() const noexcept {
  return std::string_view(href_).substr(username_begin_, username_end_ - username_begin_);
}

std::string_view Url::password() const noexcept {
  return std::string_view(href_).substr(password_begin_, password_end_ - password_begin_);
}

bool Url::has_host() const noexcept { return has_host_; }

std::string_view Url::host() const noexcept {
  return std::string_view(href_).substr(host_begin_, host_end_ - host_begin_);
}

std::optional<std::uint16_t> Url::port() const noexcept { return port_; }

std::string_view Url::path() const noexcept {
  return std::string_view(href_).substr(path_begin_, path_end_ - path_begin_);
}

bool Url::has_opaque_path() const noexcept { return has_opaque_path_; }

std::optional<std::string_view> Url::query() const noexcept {
  if (!has_query_) return std::nullopt;
  // The "?" sits at path_end_ and is skipped; a URL ending in a bare "?" gives an empty view, not
  // nullopt.
  return std::string_view(href_).substr(path_end_ + 1, query_end_ - path_end_ - 1);
}

std::optional<std::string_view> Url::fragment() const noexcept {
  if (!has_fragment_) return std::nullopt;
  // The "#" sits at query_end_, with or without a query, because query_end_ equals path_end_ when
  // there is none.
  return std::string_view(href_).substr(query_end_ + 1);
}

bool Url::is_special() const noexcept { return special_; }

std::string Url::redacted() const {
  if (password_begin_ == password_end_) return href_;
  std::string out;
  out.reserve(href_.size());
  out.append(href_, 0, password_begin_);
  out.append("***");
  out.append(href_, password_end_, std::string::npos);
  return out;
}

void Url::append_query_pairs(std::span<const std::pair<std::string, std::string>> pairs) {
  if (pairs.empty()) return;
  // One new href, the pairs written straight into it before the fragment.
  std::string out;
  out.reserve(href_.size() + detail::form_urlencoded_size_bound(pairs) + 1);
  out.append(href_, 0, query_end_);
  if (!has_query_) {
    out.push_back('?');
  } else if (query_end_ > path_end_ + 1) {
    out.push_back('&');  // an empty query takes the pairs as they are
  }
  detail::append_form_urlencoded(out, pairs);
  // Taken before the fragment is appended, as it must point at the "#". The earlier offsets stay
  // valid because the text before the old query end is unchanged.
  const std::size_t new_query_end = out.size();
  out.append(href_, query_end_, std::string::npos);
  href_ = std::move(out);
  query_end_ = new_query_end;
  has_query_ = true;
}

}  // namespace valmora::url
