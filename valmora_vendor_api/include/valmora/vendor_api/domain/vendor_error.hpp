#pragma once

#include <string_view>

#include "valmora/base/source_error.hpp"

namespace valmora::vendor_api {

// Why the vendor-branch list could not be had: "Vendor not found", or the
// words of the kind followed by the detail ("Vendor source is
// unavailable: ...").
struct VendorErrorTexts {
  static constexpr std::string_view subject = "Vendor";
};
using VendorError = SourceError<VendorErrorTexts>;

}  // namespace valmora::vendor_api
