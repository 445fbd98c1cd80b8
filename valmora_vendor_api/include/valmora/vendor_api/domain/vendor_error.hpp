#pragma once

#include <cstdint>
#include <string>

namespace valmora::vendor_api {

// Why the vendor-branch list could not be had. `message()` is the only
// rendering users see; `text` is the detail it carries (empty for NotFound),
// already flattened from the lower-level failure.
struct VendorError {
  enum class Kind : std::uint8_t { NotFound, InvalidResponse, SourceUnavailable };

  Kind kind = Kind::NotFound;
  std::string text;

  static VendorError not_found();
  static VendorError invalid_response(std::string text);
  static VendorError source_unavailable(std::string text);

  // "Vendor not found", or the fixed prefix of the kind followed by `text`
  // ("Vendor source is unavailable: ...").
  std::string message() const;

  friend bool operator==(const VendorError&, const VendorError&) = default;
};

}  // namespace valmora::vendor_api
