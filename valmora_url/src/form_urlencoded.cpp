#include <string>

#include "percent_encoding.hpp"
#include "valmora/url/url.hpp"

namespace valmora::url {
namespace {

void append_form_encoded(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == ' ') {
      out.push_back('+');
    } else {
      detail::append_percent_encoded(out, static_cast<unsigned char>(c),
                                     detail::EncodeSet::kFormUrlencoded);
    }
  }
}

}  // namespace

std::string form_urlencode(std::span<const std::pair<std::string, std::string>> pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out.push_back('&');  // every earlier pair wrote at least "="
    append_form_encoded(out, name);
    out.push_back('=');
    append_form_encoded(out, value);
  }
  return out;
}

}  // namespace valmora::url
