/*
 * Writes name/value pairs as one form-urlencoded string. form_urlencode reserves the worst-case
 * length first, so the append calls that follow do not reallocate, and each name and value then
 * goes through the same byte loop.
 */
#include "form_urlencoded.hpp"

#include "percent_encoding.hpp"
#include "valmora/url/url.hpp"

namespace valmora::url {
namespace detail {
namespace {

void append_form_encoded(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the bytes that stay as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!in_encode_set(byte, EncodeSet::FormUrlencoded)) continue;
    // Copies the untouched run in one go, and the last run is copied after the loop.
    out.append(text, run, i - run);
    // A literal "+" is in the set too and becomes "%2B", so "+" in the output stands for a space
    // alone.
    if (byte == ' ') {
      out.push_back('+');
    } else {
      append_percent_encoded(out, byte, EncodeSet::FormUrlencoded);
    }
    run = i + 1;
  }
  out.append(text.substr(run));
}

}  // namespace

void append_form_urlencoded(std::string& out,
                            std::span<const std::pair<std::string, std::string>> pairs) {
  bool first = true;
  for (const auto& [name, value] : pairs) {
    if (!first) out.push_back('&');
    first = false;
    append_form_encoded(out, name);
    out.push_back('=');
    append_form_encoded(out, value);
  }
}

std::size_t form_urlencoded_size_bound(
    std::span<const std::pair<std::string, std::string>> pairs) noexcept {
  std::size_t size = 0;
  // A byte grows to at most "%XX", and the 2 covers "=" and "&": "a" with "b c" gives 14.
  for (const auto& [name, value] : pairs) size += 3 * (name.size() + value.size()) + 2;
  return size;
}

}  // namespace detail

std::string form_urlencode(std::span<const std::pair<std::string, std::string>> pairs) {
  std::string out;
  out.reserve(detail::form_urlencoded_size_bound(pairs));
  detail::append_form_urlencoded(out, pairs);
  return out;
}

}  // namespace valmora::url
