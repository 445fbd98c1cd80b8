#pragma once

#include <utility>

#include "valmora/base/result.hpp"
#include "valmora/version_api/domain/version.hpp"
#include "valmora/version_api/domain/version_error.hpp"
#include "valmora/version_api/ports/version_source.hpp"

namespace valmora::version_api {

// Fetches the remote API's version from its source and hands the outcome on
// as it came.
template <VersionSource Source>
class GetVersionUseCase {
 public:
  explicit GetVersionUseCase(Source source) : source_(std::move(source)) {}

  Result<Version, VersionError> execute() const { return source_.get_version(); }

  // The same from a source that can answer later (see web_client::Fetch).
  auto fetch() const requires requires(const Source& source) { source.fetch_version(); }
  { return source_.fetch_version(); }

 private:
  Source source_;
};

}  // namespace valmora::version_api
