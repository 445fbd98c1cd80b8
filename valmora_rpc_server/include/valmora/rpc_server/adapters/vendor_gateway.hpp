#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/rpc_server/application/failure_words.hpp"
#include "valmora/rpc_server/ports/vendor_gateway.hpp"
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
// client returned them (same elements, same order), or the client's error
// in the words of the front (by default its message).
template <VendorsUseCase UseCase>
class VendorApiGateway {
 public:
  explicit VendorApiGateway(UseCase use_case,
                            application::SourceWords words = &application::json_rpc_source_message)
      : use_case_(std::move(use_case)), words_(std::move(words)) {}

  ports::VendorFetch fetch_vendor() const {
    return use_case_.fetch().then(
        [words = words_](Result<std::vector<vendor_api::Vendor>, vendor_api::VendorError> vendors)
            -> Result<std::vector<vendor_api::Vendor>, std::string> {
          if (!vendors) return fail(words(application::source_failure(std::move(vendors).error())));
          return std::move(vendors).value();
        });
  }

 private:
  UseCase use_case_;
  application::SourceWords words_;
};

}  // namespace valmora::rpc_server::adapters
