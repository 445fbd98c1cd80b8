// Compiled, never run: builds an application through the staged builder.
// BUILDER_CASE_complete must compile; every other case changes one step and
// must not.
#include <string>
#include <vector>

#include "valmora/base/result.hpp"
#include "valmora/rpc_server/application/rpc_application.hpp"
#include "valmora/rpc_server/ports/rpc_request_handler.hpp"

namespace {

using valmora::Result;
using valmora::rpc_server::application::RpcApplication;

using valmora::web_client::Fetch;

struct VersionGateway {
  Fetch<Result<std::string, std::string>> fetch_version() const;
};

struct VendorGateway {
  Fetch<Result<std::vector<valmora::vendor_api::Vendor>, std::string>> fetch_vendor() const;
};

struct ProductPricesGateway {
  Fetch<Result<valmora::product_api::CurrentDayProductPricesPageText, std::string>>
  fetch_current_day_product_prices(
      const valmora::product_api::ProductPricesCurrentDayQuery& query) const;
};

[[maybe_unused]] void build_application() {
#if defined(BUILDER_CASE_complete)
  auto application = RpcApplication<>::builder()
                         .version_gateway(VersionGateway{})
                         .vendor_gateway(VendorGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
  static_assert(valmora::rpc_server::ports::RpcRequestHandler<decltype(application)>);
#elif defined(BUILDER_CASE_missing_version)
  auto application = RpcApplication<>::builder()
                         .vendor_gateway(VendorGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#elif defined(BUILDER_CASE_missing_vendor)
  auto application = RpcApplication<>::builder()
                         .version_gateway(VersionGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#elif defined(BUILDER_CASE_missing_product_prices)
  auto application = RpcApplication<>::builder()
                         .version_gateway(VersionGateway{})
                         .vendor_gateway(VendorGateway{})
                         .build();
#elif defined(BUILDER_CASE_vendor_first)
  auto application = RpcApplication<>::builder()
                         .vendor_gateway(VendorGateway{})
                         .version_gateway(VersionGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#elif defined(BUILDER_CASE_version_twice)
  auto application = RpcApplication<>::builder()
                         .version_gateway(VersionGateway{})
                         .version_gateway(VersionGateway{})
                         .vendor_gateway(VendorGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#elif defined(BUILDER_CASE_wrong_gateway_kind)
  auto application = RpcApplication<>::builder()
                         .version_gateway(VendorGateway{})
                         .vendor_gateway(VendorGateway{})
                         .product_prices_gateway(ProductPricesGateway{})
                         .build();
#else
#error "no BUILDER_CASE_ given"
#endif
  (void)application;
}

}  // namespace
