#pragma once

#include <iosfwd>
#include <string>

namespace valmora::version_api {

// The version of the remote API, any text (the empty text included).
struct Version {
  std::string value;

  friend bool operator==(const Version&, const Version&) = default;
};

// The display form: the text alone, without quotes or prefix.
const std::string& to_string(const Version& version) noexcept;
std::ostream& operator<<(std::ostream& out, const Version& version);

}  // namespace valmora::version_api
