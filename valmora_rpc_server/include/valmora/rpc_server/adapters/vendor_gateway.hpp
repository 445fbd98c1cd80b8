#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/vendor_api/domain/vendor.hpp"
#include "valmora/vendor_api/domain/vendor_error.hpp"

namespace valmora::rpc_server::adapters {

// What the vendor gateway runs: GetVendorsUseCase over any source.
template <class UseCase>
concept VendorsUseCase = requires(const UseCase& use_case) {
  {
    use_case.execute()
    } -> std::same_as<Result<std::vector<vendor_api::Vendor>, vendor_api::VendorError>>;
};

// Answers "vendor.get" from the vendor API client: the branches as the
// client returned them (same elements, same order), or the message of the
// client's error.
template <VendorsUseCase UseCase>
class VendorApiGateway {
 public:
  explicit VendorApiGateway(UseCase use_case) : use_case_(std::move(use_case)) {}

  Result<std::vector<vendor_api::Vendor>, std::string> get_vendor() const {
    auto vendors = use_case_.execute();
    if (!vendors) return fail(vendors.error().message());
    return std::move(vendors).value();
  }

 private:
  UseCase use_case_;
};

}  // namespace valmora::rpc_server::adapters
