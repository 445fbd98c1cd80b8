#include "idna.hpp"

#include <unicode/uidna.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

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
  // The ideographic and full-width full stops separate labels like ".".
  if (cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61) return U'.';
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

// One ICU ToASCII run; the errors it reports are returned beside the text.
struct IcuResult {
  bool ok = false;
  std::uint32_t errors = 0;
  std::string text;
};

IcuResult run_to_ascii(const UIDNA* idna, std::string_view domain) {
  IcuResult result;
  if (domain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4)) {
    return result;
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
    if (U_FAILURE(status) || written < 0) return result;
    output.resize(static_cast<std::size_t>(written));
    result.ok = true;
    result.errors = info.errors & ~kIgnoredErrors;
    result.text = std::move(output);
    return result;
  }
  return result;
}

// Labels per ICU run: ICU rewrites a domain label by label in place, which
// costs time quadratic in the number of labels.
constexpr std::size_t kLabelsPerRun = 128;

// A domain of many labels runs through ICU in groups of labels. The bidi
// check spans the whole domain (once any label is right-to-left, every label
// must pass it), so each group runs with a probe label appended: "0a" fails
// the check exactly when the group holds a right-to-left label, and the
// right-to-left "\u05D0" makes the check judge the group's own labels.
std::optional<std::string> long_domain_to_ascii(const UIDNA* idna, std::string_view domain) {
  std::string result;
  bool any_right_to_left = false;
  bool any_bidi_failure = false;
  std::size_t start = 0;
  while (start <= domain.size()) {
    // The group runs from `start` to the dot `end` (npos: to the end).
    std::size_t end = start;
    for (std::size_t labels = 1;; ++labels) {
      end = domain.find('.', end);
      if (end == std::string_view::npos || labels == kLabelsPerRun) break;
      ++end;
    }
    const std::string_view group =
        domain.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string probe(group);
    probe.append(".0a");
    const IcuResult left = run_to_ascii(idna, probe);
    if (!left.ok || (left.errors & ~std::uint32_t{UIDNA_ERROR_BIDI}) != 0) return std::nullopt;
    any_right_to_left = any_right_to_left || (left.errors & UIDNA_ERROR_BIDI) != 0;
    probe.resize(group.size());
    probe.append(".\xD7\x90");
    const IcuResult right = run_to_ascii(idna, probe);
    if (!right.ok) return std::nullopt;
    any_bidi_failure = any_bidi_failure || (right.errors & UIDNA_ERROR_BIDI) != 0;
    if (!result.empty() || start != 0) result.push_back('.');
    result.append(left.text, 0, left.text.size() - 3);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (any_right_to_left && any_bidi_failure) return std::nullopt;
  return result;
}

std::optional<std::string> unicode_to_ascii(std::string_view original) {
  const std::string domain = apply_newer_mappings(original);
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;
  std::size_t dots = 0;
  for (char c : domain) dots += c == '.' ? 1 : 0;
  if (dots >= kLabelsPerRun) return long_domain_to_ascii(idna, domain);
  IcuResult result = run_to_ascii(idna, domain);
  if (!result.ok || result.errors != 0) return std::nullopt;
  return std::move(result.text);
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
