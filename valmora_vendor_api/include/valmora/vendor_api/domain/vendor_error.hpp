#pragma once

#include <string_view>

#include "valmora/base/source_error.hpp"

namespace valmora::vendor_api {

struct VendorErrorTexts {
  static constexpr std::string_view not_found = "Vendor not found";
  static constexpr std::string_view invalid_response = "Vendor response is invalid: ";
  static constexpr std::string_view source_unavailable = "Vendor source is unavailable: ";
};

// Why the vendor-branch list could not be had: "Vendor not found", or the
// fixed prefix of the kind followed by the detail ("Vendor source is
// unavailable: ...").
using VendorError = SourceError<VendorErrorTexts>;

}  // namespace valmora::vendor_api
