/*
 * Builds the three kinds of vendor error and renders them as text; the factories fix the kind, and
 * message() later picks the wording from it.
 */
#include "valmora/vendor_api/domain/vendor_error.hpp"

#include <string_view>
#include <utility>

namespace valmora::vendor_api {

VendorError VendorError::not_found() { return {Kind::NotFound, {}}; }

VendorError VendorError::invalid_response(std::string text) {
  return {Kind::InvalidResponse, std::move(text)};
}

VendorError VendorError::source_unavailable(std::string text) {
  return {Kind::SourceUnavailable, std::move(text)};
}

// NotFound returns at once and ignores the detail. The other prefixes end in ": ", so the detail
// is appended without a separator.
std::string VendorError::message() const {
  std::string_view prefix;
  switch (kind) {
    case Kind::NotFound:
      return "Vendor not found";
    case Kind::InvalidResponse:
      prefix = "Vendor response is invalid: ";
      break;
    case Kind::SourceUnavailable:
      prefix = "Vendor source is unavailable: ";
      break;
  }
  std::string out;
  out.reserve(prefix.size() + text.size());
  out.append(prefix);
  out.append(text);
  return out;
}

}  // namespace valmora::vendor_api
