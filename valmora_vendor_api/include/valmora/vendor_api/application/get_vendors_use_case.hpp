#pragma once

#include <utility>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"
#include "valmora/vendor_api/domain/vendor_error.hpp"
#include "valmora/vendor_api/ports/vendor_source.hpp"

namespace valmora::vendor_api {

// Fetches the vendor-branch list from its source and hands the outcome on
// as it came; an empty list is a success like any other.
template <VendorSource Source>
class GetVendorsUseCase {
 public:
  explicit GetVendorsUseCase(Source source) : source_(std::move(source)) {}

  Result<std::vector<Vendor>, VendorError> execute() const { return source_.get_vendor(); }

  // The same from a source that can answer later (see web_client::Fetch).
  auto fetch() const requires requires(const Source& source) { source.fetch_vendor(); }
  { return source_.fetch_vendor(); }

 private:
  Source source_;
};

}  // namespace valmora::vendor_api
