/*
 * Decodes the version body into its record and hands that on as the domain value, moving the text
 * instead of copying it.
 */
#include "valmora/version_api/adapters/http/version_response.hpp"

#include <utility>

#include "valmora/json/json_record_reader.hpp"

namespace valmora::version_api {

Result<VersionResponse, json::JsonError> decode_version_response(std::string_view body) {
  return json::decode_record<VersionResponse>(body);
}

Version to_version(VersionResponse&& response) noexcept { return std::move(response); }

}  // namespace valmora::version_api
