#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/version_api/domain/version.hpp"
#include "valmora/version_api/domain/version_error.hpp"

namespace valmora::rpc_server::adapters {

// What the version gateway runs: GetVersionUseCase over any source.
template <class UseCase>
concept VersionUseCase = requires(const UseCase& use_case) {
  { use_case.execute() } -> std::same_as<Result<version_api::Version, version_api::VersionError>>;
};

// Answers "version.get" from the version API client: the version's text, or
// the message of the client's error, so that the application never sees the
// client's error type.
template <VersionUseCase UseCase>
class VersionApiGateway {
 public:
  explicit VersionApiGateway(UseCase use_case) : use_case_(std::move(use_case)) {}

  Result<std::string, std::string> get_version() const {
    auto version = use_case_.execute();
    if (!version) return fail(version.error().message());
    return std::move(version).value().value;
  }

 private:
  UseCase use_case_;
};

}  // namespace valmora::rpc_server::adapters
