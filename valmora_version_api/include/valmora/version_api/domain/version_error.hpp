#pragma once

#include <string_view>

#include "valmora/base/source_error.hpp"

namespace valmora::version_api {

struct VersionErrorTexts {
  static constexpr std::string_view not_found = "Version not found";
  static constexpr std::string_view invalid_response = "Version response is invalid: ";
  static constexpr std::string_view source_unavailable = "Version source is unavailable: ";
};

// Why the remote API's version could not be had: "Version not found", or the
// fixed prefix of the kind followed by the detail ("Version source is
// unavailable: ...").
using VersionError = SourceError<VersionErrorTexts>;

}  // namespace valmora::version_api
