#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"
#include "valmora/vendor_api/domain/vendor_error.hpp"
#include "valmora/web_client/fetch.hpp"

namespace valmora::rpc_server::adapters {

// What the vendor gateway runs: GetVendorsUseCase over a source that can
// answer later.
template <class UseCase>
concept VendorsUseCase = requires(const UseCase& use_case) {
  {
    use_case.fetch()
    } -> std::same_as<
        web_client::Fetch<Result<std::vector<vendor_api::Vendor>, vendor_api::VendorError>>>;
};

// Answers "vendor.get" from the vendor API client: the branches as the
// client returned them (same elements, same order), or the message of the
// client's error.
template <VendorsUseCase UseCase>
class VendorApiGateway {
 public:
  explicit VendorApiGateway(UseCase use_case) : use_case_(std::move(use_case)) {}

  web_client::Fetch<Result<std::vector<vendor_api::Vendor>, std::string>> fetch_vendor() const {
    return use_case_.fetch().then(
        [](Result<std::vector<vendor_api::Vendor>, vendor_api::VendorError> vendors)
            -> Result<std::vector<vendor_api::Vendor>, std::string> {
          if (!vendors) return fail(vendors.error().message());
          return std::move(vendors).value();
        });
  }

 private:
  UseCase use_case_;
};

}  // namespace valmora::rpc_server::adapters
