#pragma once

#include <cstdint>
#include <string>

namespace valmora::version_api {

// Why the remote API's version could not be had. `message()` is the only
// rendering users see; `text` is the detail it carries (empty for NotFound),
// already flattened from the lower-level failure.
struct VersionError {
  enum class Kind : std::uint8_t { NotFound, InvalidResponse, SourceUnavailable };

  Kind kind = Kind::NotFound;
  std::string text;

  static VersionError not_found();
  static VersionError invalid_response(std::string text);
  static VersionError source_unavailable(std::string text);

  // "Version not found", or the fixed prefix of the kind followed by `text`
  // ("Version source is unavailable: ...").
  std::string message() const;

  friend bool operator==(const VersionError&, const VersionError&) = default;
};

}  // namespace valmora::version_api
