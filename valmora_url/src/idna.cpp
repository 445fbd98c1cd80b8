#include "idna.hpp"

#include <unicode/uidna.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "host_parser.hpp"

namespace valmora::url::detail {
namespace {

bool is_ascii(std::string_view text) noexcept {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

struct IdnaCloser {
  void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};

// UTS #46 processing as URL hosts need it: non-transitional, with the bidi
// and joiner checks, without the STD3 rules. One immutable instance serves
// every thread.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, IdnaCloser> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(
        UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    if (U_FAILURE(status)) idna = nullptr;
    return std::unique_ptr<UIDNA, IdnaCloser>(idna);
  }();
  return instance.get();
}

// Hyphen placement and DNS lengths are not checked for URL hosts.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// What newer UTS #46 tables (Unicode 16) do with code points that the ICU of
// Debian 12 (Unicode 15.0) still rejects or maps otherwise: Georgian capitals
// and a few other capitals map to their small letters, capital sharp s to
// sharp s, six compatibility ideographs to their canonical forms, and the
// default-ignorable fillers and format controls are dropped. Returns
// nullopt to keep the code point, U+0000 to drop it.
std::optional<char32_t> newer_uts46_mapping(char32_t cp) noexcept {
  if ((cp >= 0x10A0 && cp <= 0x10C5) || cp == 0x10C7 || cp == 0x10CD) return cp + 0x1C60;
  switch (cp) {
    case 0x1E9E:
      return 0x00DF;
    case 0x2132:
      return 0x214E;
    case 0x2183:
      return 0x2184;
    case 0x04C0:
      return 0x04CF;
    case 0xF951:
      return 0x964B;
    case 0x2F868:
      return 0x36FC;
    case 0x2F874:
      return 0x5F53;
    case 0x2F91F:
      return 0x243AB;
    case 0x2F95F:
      return 0x7AEE;
    case 0x2F9BF:
      return 0x45D7;
    case 0x115F:
    case 0x1160:
    case 0x17B4:
    case 0x17B5:
    case 0x3164:
    case 0xFFA0:
      return 0;
    default:
      break;
  }
  if (cp >= 0x1D173 && cp <= 0x1D17A) return 0;
  return std::nullopt;
}

// Applies newer_uts46_mapping to valid UTF-8 text.
std::string apply_newer_mappings(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  std::size_t i = 0;
  while (i < domain.size()) {
    const auto lead = static_cast<unsigned char>(domain[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || i + length > domain.size()) {
      out.push_back(domain[i++]);
      continue;
    }
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(domain[i + k]) & 0x3F);
    }
    const auto mapped = newer_uts46_mapping(cp);
    if (!mapped) {
      out.append(domain.substr(i, length));
    } else if (*mapped != 0) {
      append_utf8(out, *mapped);
    }
    i += length;
  }
  return out;
}

std::optional<std::string> unicode_to_ascii(std::string_view original) {
  const std::string mapped = apply_newer_mappings(original);
  const std::string_view domain = mapped;
  const UIDNA* idna = uts46();
  if (idna == nullptr ||
      domain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4)) {
    return std::nullopt;
  }
  const auto length = static_cast<std::int32_t>(domain.size());
  // ToASCII output is rarely much longer than its input; one retry covers
  // the rest.
  std::string output(domain.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t written =
        uidna_nameToASCII_UTF8(idna, domain.data(), length, output.data(),
                               static_cast<std::int32_t>(output.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && written > 0) {
      output.assign(static_cast<std::size_t>(written), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0 || written < 0) {
      return std::nullopt;
    }
    output.resize(static_cast<std::size_t>(written));
    return output;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::optional<std::string> result;
  if (is_ascii(domain)) {
    // An ASCII domain is only lower-cased, "xn--" labels included.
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
