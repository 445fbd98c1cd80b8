#include "idna.hpp"

#include <idn2.h>

#include <cstdlib>

#include "host_parser.hpp"

namespace valmora::url::detail {
namespace {

bool is_ascii(std::string_view text) noexcept {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::optional<std::string> unicode_to_ascii(std::string_view domain) {
  // libidn2 reads a NUL-terminated string; a NUL inside the domain is a
  // forbidden code point anyway.
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string input(domain);
  char* output = nullptr;
  const int rc = idn2_to_ascii_8z(input.c_str(), &output, IDN2_NONTRANSITIONAL);
  if (rc != IDN2_OK) {
    idn2_free(output);
    return std::nullopt;
  }
  std::string result(output);
  idn2_free(output);
  return result;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::optional<std::string> result;
  if (is_ascii(domain)) {
    result.emplace(domain);
    for (char& c : *result) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    result = unicode_to_ascii(domain);
  }
  if (!result || result->empty()) return std::nullopt;
  for (char c : *result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

}  // namespace valmora::url::detail
