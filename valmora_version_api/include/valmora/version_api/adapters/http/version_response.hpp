#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "valmora/base/result.hpp"
#include "valmora/json/json_reader.hpp"
#include "valmora/json/json_record_layout.hpp"
#include "valmora/version_api/domain/version.hpp"

namespace valmora::version_api {

// The body of the version endpoint: an object with the string member
// "version", or a one-element array holding that string. The result of
// "version.get" is written from the same record, under the same name.
struct VersionResponse {
  std::string version;

  friend bool operator==(const VersionResponse&, const VersionResponse&) = default;
};

// Decodes a body holding exactly one such value; the error is for
// diagnostics only.
Result<VersionResponse, json::JsonError> decode_version_response(std::string_view body);

// Wire to domain, moving the text.
Version to_version(VersionResponse&& response) noexcept;

// Appends {"version":TEXT} as compact JSON text.
void write_json(std::string& out, const VersionResponse& response);

}  // namespace valmora::version_api

namespace valmora::json {

template <>
struct RecordLayout<version_api::VersionResponse> {
  static constexpr auto members =
      std::tuple{member("version", &version_api::VersionResponse::version)};
};

}  // namespace valmora::json
