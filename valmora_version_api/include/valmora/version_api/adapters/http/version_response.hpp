#pragma once

#include <string_view>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/version_api/domain/version.hpp"

namespace valmora::version_api {

// The body of the version endpoint is the domain record: an object with the
// string member "version", or a one-element array holding that string. One
// member table (in version.hpp) names it on the wire and in the result.
using VersionResponse = Version;

// Decodes a body holding exactly one such value; the error is for
// diagnostics only.
Result<VersionResponse, json::JsonError> decode_version_response(std::string_view body);

// Wire to domain: the text moves over unchanged.
Version to_version(VersionResponse&& response) noexcept;

}  // namespace valmora::version_api
