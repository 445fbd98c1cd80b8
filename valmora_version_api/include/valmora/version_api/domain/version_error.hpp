#pragma once

#include <string_view>

#include "valmora/base/source_error.hpp"

namespace valmora::version_api {

// Why the remote API's version could not be had: "Version not found", or the
// words of the kind followed by the detail ("Version source is
// unavailable: ...").
struct VersionErrorTexts {
  static constexpr std::string_view subject = "Version";
};
using VersionError = SourceError<VersionErrorTexts>;

}  // namespace valmora::version_api
