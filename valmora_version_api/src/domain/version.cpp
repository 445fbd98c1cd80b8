/*
 * Gives the version's text for display; to_string returns a reference that is valid only while the
 * version lives.
 */
#include "valmora/version_api/domain/version.hpp"

#include <ostream>

namespace valmora::version_api {

const std::string& to_string(const Version& version) noexcept { return version.value; }

std::ostream& operator<<(std::ostream& out, const Version& version) { return out << version.value; }

}  // namespace valmora::version_api
