#include "idna.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "host_parser.hpp"
#include "uts46_updates.hpp"

#include "valmora/base/ascii.hpp"

namespace valmora::url::detail {
namespace {

bool is_ascii(std::string_view text) noexcept {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
  const std::string domain = apply_newer_uts46_mappings(original);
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
    for (char& c : *result) c = ascii::to_lower(c);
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
