#pragma once

#include <iosfwd>
#include <string>
#include <tuple>

#include "valmora/json/json_record_layout.hpp"

namespace valmora::version_api {

// The version of the remote API, any text (the empty text included). Its
// member table (below) reads the remote's body and writes the result of
// "version.get", both {"version":TEXT}.
struct Version {
  std::string value;

  friend bool operator==(const Version&, const Version&) = default;
};

// The display form: the text alone, without quotes or prefix.
const std::string& to_string(const Version& version) noexcept;
std::ostream& operator<<(std::ostream& out, const Version& version);

}  // namespace valmora::version_api

namespace valmora::json {

template <>
struct RecordLayout<version_api::Version> {
  static constexpr auto members = std::tuple{member("version", &version_api::Version::value)};
};

}  // namespace valmora::json
