/*
 * Decides which content codings a request may ask for and which ones a response body can be
 * decoded from. Both checks split a comma-separated list with the same helper, but asking is
 * tested against a fixed set of names, while decoding also depends on the features libcurl
 * reports.
 */
#include "valmora/web_client/content_codings.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>

#include "valmora/base/ascii.hpp"

namespace valmora::web_client {

namespace {

bool is_one_of(std::string_view coding, const auto& names) {
  return std::any_of(names.begin(), names.end(), [coding](std::string_view name) {
    return ascii::equals_ignoring_case(coding, name);
  });
}

// Asks the libcurl in use at run time, not the headers compiled against; missing version data
// counts as the feature being absent.
bool libcurl_has(int feature) {
  const curl_version_info_data* const info = curl_version_info(CURLVERSION_NOW);
  return info != nullptr && (info->features & feature) != 0;
}

// Calls `each` with every comma-separated element, blanks around it removed;
// false as soon as `each` is.
template <typename Each>
bool every_element(std::string_view list, Each each) {
  // With "gzip, br" the first pass hands over "gzip" and leaves " br", which is trimmed to "br"
  // and ends the loop. An empty list still yields one empty element.
  while (true) {
    const std::size_t comma = list.find(',');
    if (!each(ascii::trim_blanks(list.substr(0, comma)))) return false;
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

bool is_supported_accept_encoding(std::string_view value) {
  static constexpr std::array<std::string_view, 5> kAskable = {"gzip", "deflate", "br", "zstd",
                                                               "identity"};
  // Blanks are taken around commas only, not at either end of the value.
  if (value.empty() || ascii::is_blank(value.front()) || ascii::is_blank(value.back())) {
    return false;
  }
  // The whole element must match, so "gzip;q=0.5" is refused, and so is the empty element in
  // "gzip,,br".
  return every_element(value,
                       [](std::string_view element) { return is_one_of(element, kAskable); });
}

bool is_decodable_coding(std::string_view coding) {
  static constexpr std::array<std::string_view, 3> kZlibCodings = {"gzip", "x-gzip", "deflate"};
  if (ascii::equals_ignoring_case(coding, "identity")) return true;
  if (is_one_of(coding, kZlibCodings)) return libcurl_has(CURL_VERSION_LIBZ);
  if (ascii::equals_ignoring_case(coding, "br")) return libcurl_has(CURL_VERSION_BROTLI);
  if (ascii::equals_ignoring_case(coding, "zstd")) return libcurl_has(CURL_VERSION_ZSTD);
  return false;
}

bool are_decodable_codings(std::string_view header_value) {
  return every_element(header_value, [](std::string_view element) {
    // Empty elements are passed over, so an empty header value counts as decodable.
    return element.empty() || is_decodable_coding(element);
  });
}

}  // namespace valmora::web_client
