/*
 * Creates version errors of three kinds and turns them into messages; the wording depends on the
 * kind alone, with the stored detail added where there is one to show.
 */
#include "valmora/version_api/domain/version_error.hpp"

#include <string_view>
#include <utility>

namespace valmora::version_api {

VersionError VersionError::not_found() { return {Kind::NotFound, {}}; }

VersionError VersionError::invalid_response(std::string text) {
  return {Kind::InvalidResponse, std::move(text)};
}

VersionError VersionError::source_unavailable(std::string text) {
  return {Kind::SourceUnavailable, std::move(text)};
}

// For NotFound the detail is left out. Otherwise, a detail of "x" under InvalidResponse gives
// "Version response is invalid: x".
std::string VersionError::message() const {
  std::string_view prefix;
  switch (kind) {
    case Kind::NotFound:
      return "Version not found";
    case Kind::InvalidResponse:
      prefix = "Version response is invalid: ";
      break;
    case Kind::SourceUnavailable:
      prefix = "Version source is unavailable: ";
      break;
  }
  std::string out;
  out.reserve(prefix.size() + text.size());
  out.append(prefix);
  out.append(text);
  return out;
}

}  // namespace valmora::version_api
