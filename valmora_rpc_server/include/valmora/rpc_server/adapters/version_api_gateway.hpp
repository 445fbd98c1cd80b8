#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/version_api/domain/version.hpp"
#include "valmora/version_api/domain/version_error.hpp"
#include "valmora/web_client/fetch.hpp"

namespace valmora::rpc_server::adapters {

// What the version gateway runs: GetVersionUseCase over a source that can
// answer later.
template <class UseCase>
concept VersionUseCase = requires(const UseCase& use_case) {
  {
    use_case.fetch()
    } -> std::same_as<web_client::Fetch<Result<version_api::Version, version_api::VersionError>>>;
};

// Answers "version.get" from the version API client: the version's text, or
// the message of the client's error, so that the application never sees the
// client's error type.
template <VersionUseCase UseCase>
class VersionApiGateway {
 public:
  explicit VersionApiGateway(UseCase use_case) : use_case_(std::move(use_case)) {}

  web_client::Fetch<Result<std::string, std::string>> fetch_version() const {
    return use_case_.fetch().then(
        [](Result<version_api::Version, version_api::VersionError> version)
            -> Result<std::string, std::string> {
          if (!version) return fail(version.error().message());
          return std::move(version).value().value;
        });
  }

 private:
  UseCase use_case_;
};

}  // namespace valmora::rpc_server::adapters
