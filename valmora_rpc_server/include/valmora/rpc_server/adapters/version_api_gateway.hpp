#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/rpc_server/application/failure_words.hpp"
#include "valmora/rpc_server/ports/version_gateway.hpp"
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
// the client's error in the words of the front (by default its message), so
// that the application never sees the client's error type.
template <VersionUseCase UseCase>
class VersionApiGateway {
 public:
  explicit VersionApiGateway(UseCase use_case,
                             application::SourceWords words = &application::json_rpc_source_message)
      : use_case_(std::move(use_case)), words_(std::move(words)) {}

  ports::VersionFetch fetch_version() const {
    return use_case_.fetch().then(
        [words = words_](Result<version_api::Version, version_api::VersionError> version)
            -> Result<std::string, std::string> {
          if (!version) return fail(words(application::source_failure(std::move(version).error())));
          return std::move(version).value().value;
        });
  }

 private:
  UseCase use_case_;
  application::SourceWords words_;
};

}  // namespace valmora::rpc_server::adapters
