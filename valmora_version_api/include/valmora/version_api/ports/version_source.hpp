#pragma once

#include <concepts>

#include "valmora/base/result.hpp"
#include "valmora/version_api/domain/version.hpp"
#include "valmora/version_api/domain/version_error.hpp"

namespace valmora::version_api {

// Where the remote API's version comes from: a read-only operation without
// arguments that gives the version or the reason why not. The call may wait
// for the network.
template <class Source>
concept VersionSource = requires(const Source& source) {
  { source.get_version() } -> std::same_as<Result<Version, VersionError>>;
};

}  // namespace valmora::version_api
